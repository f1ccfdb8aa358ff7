// The search dialog on a headless screen: the keyboard picture's keys and
// the places around them, taps going through the picture to the dialog, the
// edit's limit, what the box takes of a pasted or typed word, OK finding a
// word in another article or saying it is not found, and a golden picture
// of the dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/desktop/clipboard.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/go_to.h"
#include "search/search_command.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "tests/common/golden.h"
#include "tests/common/stepping_dialog.h"
#include "tests/search/hit_line.h"
#include "tests/search/source_text.h"
#include "tools/pack/hebrew_encoder.h"
#include "content/verse_places.h"
#include "view/layout/layout.h"
#include "view/navigation/navigation.h"

namespace {

using stepping::Step;

constexpr char16_t kOwnerClass[] = u"Search Test Owner";
constexpr uint16_t kStartArticle = 7;

intptr_t SteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t r = SearchDialogProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

intptr_t GoToSteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t r = GoToDialogProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

// The picture's origin in the dialog's client area, converted as the
// dialog converts it, from the dialog's own base units.
void KeyboardOrigin(plat::Window dialog, int32_t* x, int32_t* y) {
  int32_t bx = 0, by = 0;
  ASSERT_TRUE(plat::DialogUnits(dialog, &bx, &by));
  *x = bx * kKeyboardLeftUnits / 4;
  *y = by * kKeyboardTopUnits / 8;
}

// The middle of key `position` (1..27, right to left from the top row; 0
// the space bar) relative to the picture.
void KeyMiddle(int32_t position, int32_t* dx, int32_t* dy) {
  int32_t row = 3, column = 4;
  if (position > 0) {
    row = (position - 1) / 9;
    column = (row + 1) * 9 - position;
  }
  *dx = column * kKeyWidth + kKeyWidth / 2;
  *dy = row * kKeyHeight + kKeyHeight / 2;
}

std::u16string EditText(plat::Window dialog) {
  char16_t text[64] = {};
  plat::ItemText(dialog, kSearchEditId, text, 64);
  return text;
}

void EditSelection(plat::Window dialog, int32_t* start, int32_t* end) {
  plat::SendItemMessage(dialog, kSearchEditId, plat::MsgEditGetSelection,
                        reinterpret_cast<uintptr_t>(start), reinterpret_cast<intptr_t>(end));
}

void SetClipboardText(const std::u16string& text) {
  ASSERT_TRUE(plat::ClipOpen(nullptr));
  plat::ClipEmpty();
  if (!text.empty()) {
    plat::MemBlock* b = plat::BlockAlloc(plat::BlockMovable, (text.size() + 1) * 2);
    auto* p = static_cast<char16_t*>(plat::BlockLock(b));
    text.copy(p, text.size());
    p[text.size()] = 0;
    plat::BlockUnlock(b);
    plat::ClipSet(plat::ClipFormatUnicodeText, b);
  }
  plat::ClipClose();
}

void PressEnter(plat::Window) {
  plat::InputKey(plat::KeyEnter, true, 0, false);
  plat::InputKey(plat::KeyEnter, false, 0, false);
}
// The dialog turns Enter into OK by posting it again, behind the next step:
// this step lets OK go first.
void LetOkRun(plat::Window) {}

// The letters (points and spaces left out) of `bytes`, as the matcher
// compares them.
std::vector<uint8_t> Letters(const uint8_t* bytes, std::size_t count) {
  std::vector<uint8_t> keys;
  for (std::size_t i = 0; i < count; ++i)
    if (const uint8_t k = SearchKey(bytes[i])) keys.push_back(k);
  return keys;
}

class SearchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    ClearAppGlobals();
    plat::SetMessageBoxEcho(false);
    plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);
    plat::TakeShownMessages();
    owner_ = stepping::StartScreenWithOwner(240, 320, kOwnerClass, plat::DefaultWindowProc);
    ASSERT_NE(owner_, nullptr);
    g_app.mainWindow = owner_;
    g_app.currentArticle = kStartArticle;
    constexpr char16_t kFace[] = u"Frank Ruehl CLM";
    std::char_traits<char16_t>::copy(g_app.fontChoice.faceName, kFace, std::size(kFace));
    g_app.fontChoice.size = 20;
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
    ASSERT_EQ(OpenArticleView(owner_), 0);
    ASSERT_NE(g_app.view, nullptr);
    plat::ShareDesktopTextWithEdits();
  }
  void TearDown() override {
    SetClipboardText(u"");
    plat::SetEditDesktop(plat::EditDesktop{});
    stepping::Steps().clear();
    if (ArticleView* view = g_app.view) {
      plat::DeviceContext* dc = view->dc;
      DestroyView(view, true);
      plat::ReturnWindowDC(owner_, dc);
      g_app.view = nullptr;
    }
    plat::SetMessageBoxAutoAnswer(0);
    plat::TakeShownMessages();
    plat::StopScreen();
    g_app = saved_;
  }
  // Runs the dialog through the test's procedure; its result.
  intptr_t Run(std::vector<Step> steps, uint16_t dialog = kSearchDialogId) {
    stepping::Begin(std::move(steps));
    const intptr_t r = plat::RunDialogResource(dialog, owner_, dialog == kGoToDialogId ? GoToSteppingProc : SteppingProc, 0);
    EXPECT_EQ(stepping::StepsRun(), stepping::Steps().size()) << "every step ran";
    return r;
  }

  AppGlobals saved_;
  plat::Window owner_ = nullptr;
};

TEST_F(SearchDialogTest, KeysInsertTheirLettersAndTheRestOfThePictureNothing) {
  struct Case {
    const char* what;
    int32_t dx, dy;  // from the picture's origin
    int result;
    std::u16string text;
  };
  int32_t spaceX = 0, spaceY = 0;
  KeyMiddle(0, &spaceX, &spaceY);
  const std::vector<Case> cases = {
      {"top right: alef", 8 * kKeyWidth + 8, 12, 0, u"\u05D0"},
      {"top right, its last column", kKeyboardWidth - 1, 0, 0, u"\u05D0"},
      {"top left: tet", 8, 12, 0, u"\u05D8"},
      {"middle row right: yod", 8 * kKeyWidth + 8, kKeyHeight + 12, 0, u"\u05D9"},
      {"bottom right: ayin", 8 * kKeyWidth + 8, 2 * kKeyHeight + 12, 0, u"\u05E2"},
      {"bottom left: tav", 8, 2 * kKeyHeight + 12, 0, u"\u05EA"},
      {"the space bar's middle", spaceX, spaceY, 0, u" "},
      {"the space bar's left end", 2 * kKeyWidth, 3 * kKeyHeight, 0, u" "},
      {"the space bar's right end", 7 * kKeyWidth - 1, kKeyboardHeight - 1, 0, u" "},
      {"right of the keys", kKeyboardWidth, 12, 1, u""},
      {"left of the picture", -1, 12, 1, u""},
      {"above the picture", 8, -1, 1, u""},
      {"below the keys, column 0", 8, 3 * kKeyHeight + 12, 1, u""},
      {"below the keys, column 1", kKeyWidth + 8, 3 * kKeyHeight + 12, 1, u""},
      {"below the keys, column 7", 7 * kKeyWidth + 8, 3 * kKeyHeight + 12, 1, u""},
      {"below the space bar", spaceX, kKeyboardHeight, 1, u""},
  };
  Run({[&](plat::Window w) {
    int32_t ox = 0, oy = 0;
    KeyboardOrigin(w, &ox, &oy);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      plat::SetItemText(w, kSearchEditId, u"");
      EXPECT_EQ(KeyboardHitTest(w, ox + c.dx, oy + c.dy), c.result);
      EXPECT_EQ(EditText(w), c.text);
    }
    // Other fonts place the letters elsewhere; the keys follow.
    struct Base {
      int32_t asciiBase;
      int32_t position;
      char16_t letter;
    } bases[] = {{224, 1, 224}, {224, 27, 250}, {97, 1, u'a'}, {97, 27, u'{'}};
    for (const Base& b : bases) {
      SCOPED_TRACE(b.asciiBase);
      g_app.fontChoice.asciiBase = b.asciiBase;
      plat::SetItemText(w, kSearchEditId, u"");
      int32_t dx = 0, dy = 0;
      KeyMiddle(b.position, &dx, &dy);
      EXPECT_EQ(KeyboardHitTest(w, ox + dx, oy + dy), 0);
      EXPECT_EQ(EditText(w), std::u16string(1, b.letter));
    }
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
  }});
}

TEST_F(SearchDialogTest, TapsOnThePictureBuildTheWordRightToLeft) {
  const intptr_t r = Run({
      [](plat::Window w) {
        int32_t ox = 0, oy = 0;
        KeyboardOrigin(w, &ox, &oy);
        for (int32_t position : {1, 2, 3}) {  // alef, bet, gimel
          int32_t x = 0, y = 0;
          KeyMiddle(position, &x, &y);
          x += ox;
          y += oy;
          ASSERT_TRUE(plat::ClientPointToScreen(w, &x, &y));
          plat::InputStylusDown(x, y);
          plat::InputStylusUp(x, y);
        }
      },
      [](plat::Window w) {
        EXPECT_EQ(EditText(w), u"\u05D2\u05D1\u05D0");
        int32_t start = -1, end = -1;
        EditSelection(w, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 0);
      },
  });
  EXPECT_EQ(r, stepping::kStepsDone);
}

TEST_F(SearchDialogTest, TheEditTakesAtMostThirtyThreeCharacters) {
  Run({
      [](plat::Window) { plat::InputText(std::u16string(40, u'\u05D1')); },
      [](plat::Window w) {
        EXPECT_EQ(EditText(w), std::u16string(kSearchPatternMax, u'\u05D1'));
        // A key on a full box inserts nothing.
        InsertKeyboardKey(w, 1);
        EXPECT_EQ(EditText(w), std::u16string(kSearchPatternMax, u'\u05D1'));
      },
  });
}

TEST_F(SearchDialogTest, OkShowsTheMatchInTheArticleHoldingIt) {
  const intptr_t r = Run({[](plat::Window) { plat::InputText(u"אמתי"); }, PressEnter, LetOkRun});
  EXPECT_EQ(r, plat::CommandOk);
  EXPECT_TRUE(plat::TakeShownMessages().empty());
  EXPECT_STREQ(reinterpret_cast<const char*>(g_app.searchString), "j{oa") << "display order";
  EXPECT_EQ(g_app.currentArticle, 5);
  const ArticleView* v = g_app.view;
  ASSERT_LT(v->hitStart, v->hitEnd);
  ASSERT_LE(v->hitEnd, v->text.length);
  EXPECT_EQ(Letters(v->text.bytes + v->hitStart, v->hitEnd - v->hitStart),
            Letters(g_app.searchString, std::strlen(reinterpret_cast<const char*>(g_app.searchString))));
  const int32_t row = HitRow(v);
  ASSERT_GE(row, 0);
  EXPECT_EQ(v->topLine, std::min<int32_t>(row, v->lastPageStart)) << "the match's line on top";
}

// A word copied with its points, maqaf or presentation forms lands in the
// box as the face's bare letters in display order, and OK finds it.
TEST_F(SearchDialogTest, APastedPointedWordIsFound) {
  struct Case {
    const char* what;
    std::u16string copied, shown;
    uint16_t article;
  } const cases[] = {
      {"points", u"נִינְוֵה\n", u"הונינ", 7},
      {"maqaf", u"אֶל־נִינְוֵה",
       u"הונינ-לא", 5},
      {"presentation forms", u"אַת־ניִנוֹה",
       u"הונינ-תא", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.currentArticle = kStartArticle;
    ASSERT_EQ(LayoutArticle(g_app.view, LoadTextResource(kStartArticle, nullptr), true), LayoutDone);
    SetClipboardText(c.copied);
    const intptr_t r = Run({[](plat::Window) {
                              plat::InputKey('V', true, plat::KeyStateControl, false);
                              plat::InputKey('V', false, plat::KeyStateControl, false);
                            },
                            [&](plat::Window w) { EXPECT_EQ(EditText(w), c.shown); }, PressEnter, LetOkRun});
    EXPECT_EQ(r, plat::CommandOk);
    EXPECT_TRUE(plat::TakeShownMessages().empty()) << "found";
    EXPECT_EQ(g_app.currentArticle, c.article);
    const ArticleView* v = g_app.view;
    ASSERT_LT(v->hitStart, v->hitEnd);
    EXPECT_EQ(Letters(v->text.bytes + v->hitStart, v->hitEnd - v->hitStart),
              Letters(g_app.searchString, std::strlen(reinterpret_cast<const char*>(g_app.searchString))));
  }
}

// In a Unicode face a Latin letter is no letter of any article: typed, it
// goes nowhere and the last pattern stays selected.
TEST_F(SearchDialogTest, ALatinLetterTypedInAUnicodeFaceInsertsNothing) {
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "j{oa");
  Run({[](plat::Window) { plat::InputText(u"a"); },
       [](plat::Window w) {
         EXPECT_EQ(EditText(w), u"יתמא");
         int32_t start = -1, end = -1;
         EditSelection(w, &start, &end);
         EXPECT_EQ(start, 0);
         EXPECT_EQ(end, 4);
       }});
}

// With Reverse on, the box shows the stored pattern as it is, and OK keeps
// it: open and OK twice find the word both times.
TEST_F(SearchDialogTest, WithReverseOpenAndOkKeepThePattern) {
  g_app.displayFlags |= FlagReverse;
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "j{oa");  // אמתי, display order
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const intptr_t r = Run({[](plat::Window w) { EXPECT_EQ(EditText(w), u"\u05D9\u05EA\u05DE\u05D0"); },
                            PressEnter, LetOkRun});
    EXPECT_EQ(r, plat::CommandOk);
    EXPECT_TRUE(plat::TakeShownMessages().empty()) << "found";
    EXPECT_STREQ(reinterpret_cast<const char*>(g_app.searchString), "j{oa");
  }
}

// Search Again draws the page once, and after End goes on from the last
// page, not below a hit that has left the screen.
TEST_F(SearchDialogTest, SearchAgainDrawsOnceAndGoesOnFromThePageOnScreen) {
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "e");  // he
  ArticleView* view = g_app.view;
  uint32_t paints = view->paints;
  ASSERT_EQ(SearchAgain(owner_, g_app.searchString), 1);
  EXPECT_EQ(view->paints - paints, 1u) << "one paint for a hit";
  ASSERT_EQ(g_app.currentArticle, kStartArticle);
  ASSERT_LT(HitRow(view), view->lastPageStart) << "the first hit is above the last page";

  view->topLine = view->lastPageStart;  // End
  RepaintArticleView(owner_, kPaintAll);
  const int32_t top = view->topLine;
  paints = view->paints;
  ASSERT_EQ(SearchAgain(owner_, g_app.searchString), 1);
  EXPECT_EQ(view->paints - paints, 1u);
  EXPECT_EQ(g_app.currentArticle, kStartArticle);
  EXPECT_GE(HitRow(view), top) << "the hit is on the page the user reads";
}

// ו*ה from an article's top: Search Again stops at every hit an independent
// matcher finds in the article's paragraphs, once each, none inside the
// one before (the hanging verse numbers hold both letters).
TEST_F(SearchDialogTest, SearchAgainStopsOnceAtEveryHitOfAnArticle) {
  const ArticleView* view = g_app.view;
  size_t expected = 0;
  ParagraphRecord r{};
  for (uint32_t o = 0; ReadRecord(view->text.bytes, view->text.length + 2, o, &r); o = r.next)
    expected += CountStarPairs(Consonants(DecodeParagraph(view->text.bytes + r.textOffset, r.textLength)),
                               "\u05D5", "\u05D4");
  ASSERT_GT(expected, 50u);
  std::strcpy(reinterpret_cast<char*>(g_app.searchString), "e*f");  // ו*ה, display order
  size_t stops = 0;
  int32_t lastStart = -1, lastEnd = -1;
  while (SearchAgain(owner_, g_app.searchString) == 1 && g_app.currentArticle == kStartArticle &&
         stops <= expected) {
    ++stops;
    EXPECT_TRUE(view->hitEnd <= lastStart || view->hitStart >= lastEnd)
        << "hit " << stops << " at " << view->hitStart << " overlaps the one before";
    lastStart = view->hitStart;
    lastEnd = view->hitEnd;
  }
  EXPECT_EQ(stops, expected);
}

TEST_F(SearchDialogTest, AWordFoundNowhereKeepsTheDialogWithItsTextSelected) {
  const intptr_t r = Run({
      [](plat::Window) { plat::InputText(u"אוטובוס"); },
      PressEnter,
      LetOkRun,
      [](plat::Window w) {
        const std::vector<plat::ShownMessage> shown = plat::TakeShownMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, u"Not Found!");
        EXPECT_EQ(shown[0].caption, u"Tovanel (Vowels)");
        EXPECT_EQ(shown[0].owner, w);
        int32_t start = -1, end = -1;
        EditSelection(w, &start, &end);
        EXPECT_EQ(start, 0);
        EXPECT_EQ(end, 7);
        EXPECT_EQ(plat::FocusWindow(), plat::DialogItem(w, kSearchEditId));
      },
  });
  EXPECT_EQ(r, stepping::kStepsDone) << "OK did not end the dialog";
  EXPECT_EQ(g_app.currentArticle, kStartArticle);
}

TEST_F(SearchDialogTest, GoldenPictureWithAWordTyped) {
  Run({[](plat::Window) { plat::InputText(u"אמתי"); },
       stepping::LetPaintsThrough,
       [](plat::Window) { ExpectGolden(plat::ScreenSurface(), "tests/search/golden", "search_240x320"); }});
}

// The chapter and verse of the view's top line.
VersePlace TopPlace() {
  const ArticleView* v = g_app.view;
  VersePlace place{};
  EXPECT_TRUE(FindVersePlace(v->text.bytes, v->text.length + 2, static_cast<uint32_t>(TopTextOffset(v)), &place));
  return place;
}

// Go To: a chapter's heading or a verse's first line on top, typed in
// Hebrew (right to left, as the box builds it) or in English; a place the
// book lacks is told in the dialog, which stays; Back returns.
TEST_F(SearchDialogTest, GoToShowsTheChapterOrVerseOnTop) {
  struct Case {
    std::u16string typed;
    uint16_t article;
    int32_t chapter, verse;
  } cases[] = {
      {u"\u05D6\u05DB\u05E8\u05D9\u05D4 \u05D8", 11, 9, 0},  // זכריה ט
      {u"Zechariah 9", 11, 9, 0},
      {u"Zechariah 9:1", 11, 9, 1},
      {u"\u05D1:\u05D2", kStartArticle, 2, 3},                  // ב:ג in the book on screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()));
    ASSERT_EQ(GoToPlace(owner_, kStartArticle, 0), 0);
    const std::u16string typed = c.typed;
    const intptr_t r = Run({[typed](plat::Window) { plat::InputText(typed); }, PressEnter, LetOkRun}, kGoToDialogId);
    EXPECT_EQ(r, plat::CommandOk);
    EXPECT_EQ(g_app.currentArticle, c.article);
    const VersePlace top = TopPlace();
    EXPECT_EQ(top.chapter, c.chapter);
    EXPECT_EQ(top.verse, c.verse);
    GoBack(owner_);
    EXPECT_EQ(g_app.currentArticle, kStartArticle) << "Back";
  }

  // Amos has nine chapters: the dialog says so and stays, as it does for
  // what is no place at all.
  for (const auto& [typed, told] : {std::pair{u"Amos 10", kGoToNoSuchPlace}, std::pair{u"Amos", kGoToUnreadable}}) {
    const intptr_t r = Run({[typed](plat::Window) { plat::InputText(typed); }, PressEnter, LetOkRun,
                            [told](plat::Window w) {
                              char16_t heading[64] = {};
                              plat::ItemText(w, kGoToHeadingId, heading, 64);
                              EXPECT_EQ(std::u16string(heading), told);
                            }},
                           kGoToDialogId);
    EXPECT_EQ(r, stepping::kStepsDone) << "OK did not end the dialog";
    EXPECT_EQ(g_app.currentArticle, kStartArticle);
  }
}

}  // namespace
