// The "Choose Section" dialog on a headless screen: what it returns for OK,
// Cancel and a tap on a title or a chapter; the current book open at its
// chapter; keys on books and chapters, scroll codes and the wheel moving
// the list by rows; a tap on the bookmark heading; a size change opening
// the section again; and golden pictures of the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "contents/contents_dialog.h"
#include "content/text_resource.h"
#include "content/verse_places.h"
#include "contents/outline.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "tests/common/golden.h"
#include "tests/common/stepping_dialog.h"

namespace {

using stepping::Step;
using stepping::Steps;

constexpr char16_t kOwnerClass[] = u"Contents Test Owner";
constexpr uint16_t kArticle = 5;

bool g_ownerSteps = false;  // the owner runs the steps, not the dialog's procedure

intptr_t SteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t r = ContentsDialogProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

// The owner starts the steps once the dialog has taken the activation.
intptr_t OwnerProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!g_ownerSteps) return plat::DefaultWindowProc(w, message, wParam, lParam);
  if (message == plat::MsgActivate && plat::LowWord(wParam) == plat::ActivateOff)
    plat::PostToWindow(w, plat::MsgUser, 0, 0);
  if (message == plat::MsgUser && wParam < Steps().size()) {
    Steps()[wParam](plat::FrontWindow());
    ++stepping::StepsRun();
    plat::PostToWindow(w, plat::MsgUser, wParam + 1, 0);
  }
  return plat::DefaultWindowProc(w, message, wParam, lParam);
}

class ContentsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    ClearAppGlobals();
    ResetSettingsStoreForTest();
    plat::SetMessageBoxEcho(false);
    Start(240, 320);
    Bookmark({3, 1});
  }
  void TearDown() override {
    Steps().clear();
    plat::MemFree(g_app.bookmarks);
    Stop();
    g_app = saved_;
  }
  void Start(int32_t width, int32_t height) {
    owner_ = stepping::StartScreenWithOwner(width, height, kOwnerClass, OwnerProc);
    ASSERT_NE(owner_, nullptr);
    for (int i = 0; i < kRowBitmapCount; ++i)
      g_app.rowBitmaps[i] = plat::LoadBitmapResource(static_cast<uint16_t>(kRowBitmapFirstId + i));
    g_app.currentArticle = kArticle;
    // Large enough that the contents and two bookmarks need the scroll bar
    // at 240 x 320.
    constexpr char16_t kFace[] = u"Frank Ruehl CLM";
    std::char_traits<char16_t>::copy(g_app.fontChoice.faceName, kFace, std::size(kFace));
    g_app.fontChoice.size = 24;
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
  }
  void Stop() {
    for (plat::Bitmap*& b : g_app.rowBitmaps) {
      plat::DeleteBitmap(b);
      b = nullptr;
    }
    plat::StopScreen();
  }
  static void Bookmark(std::vector<uint16_t> numbers) {
    numbers.push_back(0);
    g_app.bookmarks = static_cast<uint16_t*>(plat::MemAlloc(numbers.size() * 2));
    std::copy(numbers.begin(), numbers.end(), g_app.bookmarks);
    g_app.bookmarkCount = static_cast<uint16_t>(numbers.size() - 1);
  }
  // Runs the dialog through the test's procedure, one step per message.
  intptr_t RunSteps(std::vector<Step> steps, uint16_t article = kArticle, uint16_t chapter = 0) {
    stepping::Begin(std::move(steps));
    ContentsDialogState* d = ContentsDialog();
    *d = ContentsDialogState{};
    d->result = {article, 0, 0};
    d->currentArticle = article;
    d->currentChapter = chapter;
    d->fontChoice = &g_app.fontChoice;
    g_ownerSteps = false;
    const intptr_t r = plat::RunDialogResource(kContentsDialogId, owner_, SteppingProc, 0);
    EXPECT_EQ(r, stepping::kStepsDone);
    EXPECT_EQ(stepping::StepsRun(), Steps().size()) << "every step ran";
    return r;
  }
  // The real entry, with the steps run from the owner once the dialog is up.
  ContentsPlace OpenPlace(std::vector<Step> steps, uint16_t chapter = 0) {
    stepping::Begin(std::move(steps));
    g_ownerSteps = true;
    const ContentsPlace r = OpenContentsDialog(nullptr, owner_, kArticle, chapter, &g_app.fontChoice);
    EXPECT_EQ(stepping::StepsRun(), Steps().size()) << "every step ran";
    return r;
  }
  // The article chosen, when no chapter was.
  uint16_t Open(std::vector<Step> steps) {
    const ContentsPlace r = OpenPlace(std::move(steps));
    EXPECT_EQ(r.chapter, 0);
    EXPECT_EQ(r.offset, 0);
    return r.article;
  }
  static ContentsList* List() { return ContentsDialog()->list; }
  static plat::ScrollInfo Bar(plat::Window w) {
    plat::ScrollInfo info{sizeof info, plat::ScrollMaskRange | plat::ScrollMaskPos, 0, 0, 0, 0, 0};
    EXPECT_TRUE(plat::ReadScrollBar(w, plat::ScrollBarVertical, &info));
    return info;
  }
  // The screen point of a shown row (its middle), found on the page.
  static bool RowPoint(plat::Window w, uint16_t id, int32_t* x, int32_t* y) {
    const ContentsList* list = List();
    int32_t top = list->top;
    int32_t remaining = list->height;
    for (const ContentsRow* row = FirstPageRow(list); row->style; ++row) {
      if (remaining < row->height) break;
      if (!(row->style & ContentsShown)) continue;
      if (row->id == id) {
        *x = row->x + row->width / 2;
        *y = top + row->height / 2;
        return plat::ClientPointToScreen(w, x, y);
      }
      top += row->height;
      remaining -= row->height;
    }
    return false;
  }

  AppGlobals saved_;
  plat::Window owner_ = nullptr;
};

TEST_F(ContentsDialogTest, OkKeepsTheArticleCancelGivesNoneATapGivesItsArticleOrChapter) {
  EXPECT_EQ(Open({[](plat::Window) { plat::InputKey(plat::KeyEscape, true, 0, false); }}), 0);
  EXPECT_EQ(Open({[](plat::Window w) { plat::PostToWindow(w, plat::MsgCommand, plat::CommandOk, 0); }}),
            kArticle);
  auto tap = [](uint16_t id) {
    return [=](plat::Window w) {
      int32_t x = 0, y = 0;
      ASSERT_TRUE(RowPoint(w, id, &x, &y));
      plat::InputStylusDown(x, y);
      plat::InputStylusUp(x, y);
    };
  };
  EXPECT_EQ(Open({tap(0x4004)}), 4);
  EXPECT_EQ(List(), nullptr) << "released with the window";
  // A tap on a chapter: its book and the place of its heading, whose
  // heading FindVersePlace reads there.
  const ContentsPlace place = OpenPlace({tap(ChapterId(kArticle, 3))});
  EXPECT_EQ(place.article, kArticle);
  EXPECT_EQ(place.chapter, 3);
  TextBuffer jonah = LoadTextResource(kArticle, nullptr);
  VersePlace heading{};
  ASSERT_TRUE(FindVersePlace(jonah.bytes, jonah.length + 2, place.offset, &heading));
  EXPECT_TRUE(IsChapterHeading(heading.record));
  EXPECT_EQ(heading.chapter, 3);
  ReleaseText(&jonah);
}

// The contents from the keyboard: the current book selected at opening and
// on the page; Up, Down, Home and End move the selection and the page
// follows; Right and Left open and close a section or move in and out;
// Enter toggles a section or opens a book; a letter goes to the next title
// that begins with it.
TEST_F(ContentsDialogTest, TheKeyboardWalksTheContents) {
  auto key = [](uint32_t k) { return [=](plat::Window) { plat::InputKey(k, true, 0, false); }; };
  auto expectSelected = [](uint16_t id, const char* what) {
    return [=](plat::Window w) {
      const ContentsRow* row = SelectedContentsRow(List());
      ASSERT_NE(row, nullptr) << what;
      EXPECT_EQ(row->id, id) << what;
      int32_t x = 0, y = 0;
      EXPECT_TRUE(RowPoint(w, id, &x, &y)) << what << ": on the page";
    };
  };
  const uint16_t heading = 0x8877;
  uint16_t selectedText = 0;
  RunSteps({
      expectSelected(0x4000 | kArticle, "at opening"),
      [](plat::Window w) {
        const ContentsRow* row = SelectedContentsRow(List());
        EXPECT_GT(row - List()->rows, 3) << "the book's own entry, not a bookmark's copy";
        EXPECT_NE(row->style & ContentsOpen, 0) << "open over its chapters";
        EXPECT_EQ(Bar(w).pos, List()->firstRow);
      },
      key(plat::KeyLeft), expectSelected(0x4000 | kArticle, "Left on an open book: closed, still selected"),
      [](plat::Window) { EXPECT_EQ(SelectedContentsRow(List())->style & ContentsOpen, 0); },
      key(plat::KeyDown), expectSelected(0x4006, "Down"),
      key(plat::KeyUp), key(plat::KeyUp), expectSelected(0x4004, "Up twice"),
      key(plat::KeyHome), expectSelected(heading, "Home"),
      [](plat::Window) { EXPECT_EQ(List()->firstRow, 0); },
      key(plat::KeyEnter),
      [](plat::Window) {},  // the dialog posts Enter again as OK: it runs before the next step
      [](plat::Window w) {
        EXPECT_TRUE(plat::IsLiveWindow(w)) << "Enter on a section keeps the dialog";
        EXPECT_EQ(List()->rows[0].style & ContentsOpen, 0);
      },
      key(plat::KeyRight), [](plat::Window) { EXPECT_NE(List()->rows[0].style & ContentsOpen, 0); },
      key(plat::KeyRight), expectSelected(0x4003, "Right on an open section: its first child"),
      key(plat::KeyLeft), expectSelected(heading, "Left: the section holding it"),
      key(plat::KeyLeft), [](plat::Window) { EXPECT_EQ(List()->rows[0].style & ContentsOpen, 0); },
      key(plat::KeyRight),
      key(plat::KeyEnd), expectSelected(0x400C, "End"),
      [](plat::Window w) { EXPECT_EQ(Bar(w).pos, List()->lastPageFirst); },
      // Ayin: Amos in the bookmarks, then Amos among the books, then Obadiah.
      [](plat::Window) { plat::InputText(u"\u05E2"); }, expectSelected(0x4003, "a letter, round to the top"),
      [&](plat::Window) {
        selectedText = List()->selected;
        plat::InputText(u"\u05E2");
      },
      expectSelected(0x4003, "the same letter again: the next title"),
      [&](plat::Window) { EXPECT_NE(List()->selected, selectedText); },
      [](plat::Window) { plat::InputText(u"\u05E2"); }, expectSelected(0x4004, "and again"),
      [](plat::Window) { plat::InputText(u"x"); }, expectSelected(0x4004, "no title begins with x"),
  });
  EXPECT_EQ(Open({key(plat::KeyLeft), key(plat::KeyDown), key(plat::KeyEnter)}), kArticle + 1)
      << "Enter opens the book";
}

// At opening the current book (its own entry, not a bookmark's copy) is
// open with the chapter of the view's top line selected and on the page;
// every other book is closed over its hidden chapters.
TEST_F(ContentsDialogTest, TheCurrentBookOpensAtItsChapterTheOthersStayClosed) {
  struct Case {
    uint16_t article, chapter, selected;
  } const cases[] = {
      {5, 3, ChapterId(5, 3)},
      {11, 14, ChapterId(11, 14)},  // below the first page at 240 x 320
      {3, 2, ChapterId(3, 2)},      // bookmarked
      {5, 0, 0x4005},               // the top line above the first chapter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.article) + ":" + std::to_string(c.chapter));
    RunSteps({[&](plat::Window w) {
                ContentsList* list = List();
                const ContentsRow* selected = SelectedContentsRow(list);
                ASSERT_NE(selected, nullptr);
                EXPECT_EQ(selected->id, c.selected);
                int32_t x = 0, y = 0;
                EXPECT_TRUE(RowPoint(w, c.selected, &x, &y)) << "on the page";
                int32_t books = 0, chapters = 0;
                for (const ContentsRow* row = list->rows; row->style != 0; ++row) {
                  const bool shown = (row->style & ContentsShown) != 0;
                  if (IsChapterId(row->id)) {
                    EXPECT_EQ(shown, ChapterIdBook(row->id) == c.article) << std::hex << row->id;
                    chapters += shown;
                  } else if (HasChapterRows(list, row)) {
                    ++books;
                    EXPECT_EQ((row->style & ContentsOpen) != 0, (row->id & kContentsValueMask) == c.article)
                        << std::hex << row->id;
                  }
                }
                EXPECT_EQ(books, 12);
                EXPECT_GE(chapters, std::max<int32_t>(c.chapter, 1));
              }},
             c.article, c.chapter);
  }
}

// The keys on books and chapters: Left goes from a chapter to its book and
// closes an open book, Right opens a book and goes into it, Enter on a
// chapter gives its heading's place and on a book the book. OK (and Enter,
// the same command) before a key moved the selection keeps the reader's
// place: the current article alone.
TEST_F(ContentsDialogTest, RightLeftAndEnterOnBooksAndChapters) {
  auto key = [](uint32_t k) { return [=](plat::Window) { plat::InputKey(k, true, 0, false); }; };
  auto expectSelected = [](uint16_t id, bool open, const char* what) {
    return [=](plat::Window) {
      const ContentsRow* row = SelectedContentsRow(List());
      ASSERT_NE(row, nullptr) << what;
      EXPECT_EQ(row->id, id) << what;
      const ContentsRow* book = row;
      while (IsChapterId(book->id)) --book;
      EXPECT_EQ((book->style & ContentsOpen) != 0, open) << what << ": the book open";
    };
  };
  RunSteps({expectSelected(ChapterId(5, 3), true, "at opening"),
            key(plat::KeyLeft), expectSelected(0x4005, true, "Left on a chapter: its book"),
            key(plat::KeyLeft), expectSelected(0x4005, false, "Left on an open book closes it"),
            key(plat::KeyLeft), expectSelected(0x4005, false, "Left on a closed book: nothing above it"),
            key(plat::KeyRight), expectSelected(0x4005, true, "Right on a closed book opens it"),
            key(plat::KeyRight), expectSelected(ChapterId(5, 1), true, "Right on an open book: its first chapter"),
            key(plat::KeyRight), expectSelected(ChapterId(5, 1), true, "Right on a chapter: nothing"),
            key(plat::KeyEnd), expectSelected(0x400C, false, "End: the last book, closed"),
            key(plat::KeyRight), key(plat::KeyEnd), expectSelected(ChapterId(12, 3), true, "its last chapter")},
           kArticle, 3);

  const ContentsPlace chapter = OpenPlace({key(plat::KeyDown), key(plat::KeyEnter)}, 3);
  EXPECT_EQ(chapter.article, kArticle);
  EXPECT_EQ(chapter.chapter, 4) << "Enter on the chapter below the third";
  TextBuffer jonah = LoadTextResource(kArticle, nullptr);
  ASSERT_NE(jonah.bytes, nullptr);
  VersePlace place{};
  ASSERT_TRUE(FindVersePlace(jonah.bytes, jonah.length + 2, chapter.offset, &place));
  EXPECT_TRUE(IsChapterHeading(place.record)) << "the offset is on the heading";
  EXPECT_EQ(place.chapter, 4);
  ReleaseText(&jonah);

  const ContentsPlace book = OpenPlace({key(plat::KeyDown), key(plat::KeyDown), key(plat::KeyEnter)}, 3);
  EXPECT_EQ(book.article, kArticle + 1) << "Enter on the book after Jonah's last chapter";
  EXPECT_EQ(book.chapter, 0);
  const ContentsPlace ok = OpenPlace({[](plat::Window w) { plat::PostToWindow(w, plat::MsgCommand, plat::CommandOk, 0); }}, 3);
  EXPECT_EQ(ok.article, kArticle);
  EXPECT_EQ(ok.chapter, 0) << "OK keeps the place";
  EXPECT_EQ(OpenPlace({key(plat::KeyEnter)}, 3).chapter, 0) << "Enter at once, the same command";
}

TEST_F(ContentsDialogTest, ScrollCodesAndTheWheelMoveByRows) {
  auto expectRow = [](int32_t want, const char* what) {
    return [=](plat::Window w) {
      EXPECT_EQ(List()->firstRow, want) << what;
      EXPECT_EQ(Bar(w).pos, want) << what;
    };
  };
  auto scroll = [](uint32_t code, int32_t position = 0) {
    return [=](plat::Window w) {
      plat::SendToWindow(w, plat::MsgVScroll, static_cast<uintptr_t>(plat::PackWords(code, position)), 0);
    };
  };
  int32_t last = 0, page = 0;
  RunSteps({
      [&](plat::Window w) {
        last = List()->lastPageFirst;
        page = List()->paintedRows;
        ASSERT_GE(last, 3) << "the list must scroll at 240 x 320";
        EXPECT_EQ(Bar(w).max, last);
        plat::Rect client{};
        plat::WindowClientRect(w, &client);
        EXPECT_EQ(List()->width, client.right) << "the bar's room is left";
      },
      scroll(plat::ScrollTop), expectRow(0, "top"),
      scroll(plat::ScrollLineDown), expectRow(1, "line down"),
      scroll(plat::ScrollBottom), expectRow(2, "bottom: one row"),
      scroll(plat::ScrollThumbTrack, 3), expectRow(3, "thumb"),
      scroll(plat::ScrollLineUp), expectRow(2, "line up"),
      scroll(plat::ScrollTop), expectRow(0, "top"),
      scroll(plat::ScrollPageDown),
      [&](plat::Window w) { expectRow(std::min(page, last), "page down")(w); },
      scroll(plat::ScrollThumbPosition, 100),
      [&](plat::Window w) { expectRow(last, "thumb past the end")(w); },
      scroll(plat::ScrollTop),
      [](plat::Window) { plat::InputWheel(100, 150, -1); },
      [&](plat::Window w) { expectRow(std::min(3, last), "a wheel notch down: three rows")(w); },
  });
}

TEST_F(ContentsDialogTest, TheHeadingClosesTheSectionAndASizeChangeOpensIt) {
  int32_t range = 0;
  RunSteps({
      [&](plat::Window w) {
        range = Bar(w).max;
        int32_t x = 0, y = 0;
        ASSERT_TRUE(RowPoint(w, 0x8877, &x, &y));
        plat::InputStylusDown(x, y);
        plat::InputStylusUp(x, y);
      },
      [&](plat::Window w) {
        EXPECT_TRUE(plat::IsLiveWindow(w)) << "the dialog stays";
        EXPECT_EQ(List()->rows[0].style & ContentsOpen, 0);
        EXPECT_EQ(Bar(w).max, range - 2);
        plat::Rect r{};
        plat::WindowScreenRect(w, &r);
        plat::PlaceWindow(w, r.left, r.top, r.right - r.left - 20, r.bottom - r.top, true);
      },
      [&](plat::Window w) {
        EXPECT_NE(List()->rows[0].style & ContentsOpen, 0);
        EXPECT_EQ(List()->shownCount, 15 + 4) << "two bookmarks over the books, Jonah's four chapters";
        EXPECT_EQ(Bar(w).max, List()->lastPageFirst);
      },
  });
}

TEST_F(ContentsDialogTest, GoldenPicturesWithBookmarksThreeAndOneAtJonahTwo) {
  for (auto [width, height] : {std::pair{240, 320}, std::pair{480, 800}}) {
    Stop();
    Start(width, height);
    const std::string name = "contents_" + std::to_string(width) + "x" + std::to_string(height);
    // Jonah open, its second chapter selected.
    RunSteps({[](plat::Window) {},
              [&](plat::Window) { ExpectGolden(plat::ScreenSurface(), "tests/contents/golden", name); }},
             kArticle, 2);
  }
}

}  // namespace
