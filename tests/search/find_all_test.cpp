// Find All: the list's rows against the tests' own matcher over the source
// texts the packer reads, the heading, a tap and the keys opening a hit as
// Search Again shows it (and Search Again going on from there), Escape
// leaving the view alone, and a picture of the list.
#include "search/find_all.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "content/article_text.h"
#include "platform/base/message_box.h"
#include "platform/widgets/dialog.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "search/search_command.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "tests/common/golden.h"
#include "tests/common/stepping_dialog.h"
#include "tests/search/source_text.h"
#include "tests/search/hit_line.h"
#include "tools/pack/book_source.h"
#include "tools/pack/hebrew_encoder.h"
#include "view/layout/layout.h"
#include "view/navigation/navigation.h"

namespace {

using stepping::Step;

constexpr char16_t kOwnerClass[] = u"Find All Test Owner";

// A pattern as the search dialog stores it: display order.
std::vector<uint8_t> Pattern(const char* reading) {
  std::vector<uint8_t> bytes = EncodeParagraph(reading).bytes;
  bytes.push_back(0);
  return bytes;
}

struct Row {
  int book, chapter, verse;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << r.book << " " << r.chapter << ":" << r.verse;
}

// Occurrences of a word, or of a letter-star-letter pattern, in a paragraph.
size_t Occurrences(const std::string& paragraph, const std::string& pattern) {
  const std::string letters = Consonants(paragraph);
  const size_t star = pattern.find('*');
  if (star == std::string::npos) return CountIn(letters, pattern);
  return CountStarPairs(letters, pattern.substr(0, star), pattern.substr(star + 1));
}

// Every occurrence in the source, in the books' order and each book's
// reading order, on the paragraphs the packer makes of it: the book's name,
// a heading "פרק" and the chapter's number before each chapter, and each
// verse after its number.
std::vector<Row> SourceRows(const std::vector<Book>& books, const std::string& pattern) {
  std::vector<Row> rows;
  auto add = [&](const std::string& paragraph, Row row) {
    rows.insert(rows.end(), Occurrences(paragraph, pattern), row);
  };
  for (const Book& book : books) {
    add(book.name, {book.number, 0, 0});
    for (size_t i = 0; i < book.verses.size(); ++i) {
      const Verse& v = book.verses[i];
      if (i == 0 || book.verses[i - 1].chapter != v.chapter)
        add("פרק " + HebrewNumeral(v.chapter), {book.number, v.chapter, 0});
      add(HebrewNumeral(v.verse) + " " + v.text, {book.number, v.chapter, v.verse});
    }
  }
  return rows;
}

std::vector<Row> ListRows(const HitCollection& hits) {
  std::vector<Row> rows;
  VerseWalk walk{};
  int article = 0;
  for (int32_t i = 0; i < hits.count; ++i) {
    if (hits.hits[i].article != article) walk = VerseWalk{};
    article = hits.hits[i].article;
    VersePlace place{};
    EXPECT_TRUE(HitPlace(hits, i, &place, &walk)) << i;
    rows.push_back({article, place.chapter, place.verse});
  }
  return rows;
}

std::u16string Units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::u16string Heading(const HitCollection& hits) {
  char16_t text[40];
  HitCountHeading(hits, text, 40);
  return text;
}

TEST(FindAllRows, EveryHitInOrderWithItsChapterAndVerse) {
  std::vector<Book> books;
  std::string error;
  ASSERT_TRUE(ReadBooks(TOVANEL_SOURCE_DIR "/resources/text", &books, &error)) << error;
  for (const char* reading : {"ה", "ישראל", "ו*ה"}) {
    SCOPED_TRACE(reading);
    HitCollection hits{};
    ASSERT_TRUE(CollectHits(Pattern(reading).data(), &hits));
    const std::vector<Row> expected = SourceRows(books, reading);
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(ListRows(hits), expected);
    int books = 0;
    for (int b = 1; b <= kArticleCount; ++b) {
      bool any = false;
      for (const Row& r : expected) any = any || r.book == b;
      books += any;
    }
    EXPECT_EQ(Heading(hits), Units(std::to_string(expected.size()) + " in " + std::to_string(books) + " books"));
    ReleaseHits(&hits);
  }
}

TEST(FindAllRows, HeadingCountsInTheSingular) {
  HitCollection hits{};
  ASSERT_TRUE(CollectHits(Pattern("אמתי").data(), &hits));
  EXPECT_EQ(Heading(hits), u"1 in 1 book");
  ReleaseHits(&hits);
  hits.count = 65;
  hits.books = 9;
  EXPECT_EQ(Heading(hits), u"65 in 9 books");
}

intptr_t SteppingProc(plat::Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const intptr_t r = FindAllDialogProc(w, message, wParam, lParam);
  stepping::AfterDialogProc(w, message, wParam);
  return r;
}

void Press(uint32_t key) {
  plat::InputKey(key, true, 0, false);
  plat::InputKey(key, false, 0, false);
}

// The reader's view on Hosea over a 480 x 800 screen, and the hits of Nineveh
// (Jonah 1:2 .. Zephaniah 2:13, the tenth and eleventh in Nahum).
class FindAllDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    ClearAppGlobals();
    plat::SetMessageBoxEcho(false);
    plat::SetMessageBoxAutoAnswer(plat::MsgAnswerOk);
    plat::TakeShownMessages();
    owner_ = stepping::StartScreenWithOwner(480, 800, kOwnerClass, plat::DefaultWindowProc);
    ASSERT_NE(owner_, nullptr);
    g_app.mainWindow = owner_;
    g_app.currentArticle = 1;
    constexpr char16_t kFace[] = u"Frank Ruehl CLM";
    std::char_traits<char16_t>::copy(g_app.fontChoice.faceName, kFace, std::size(kFace));
    g_app.fontChoice.size = 24;
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
    ASSERT_EQ(OpenArticleView(owner_), 0);
    pattern_ = Pattern("נינוה");
    std::memcpy(g_app.searchString, pattern_.data(), pattern_.size());
    ASSERT_TRUE(CollectHits(pattern_.data(), &hits_));
    ASSERT_EQ(hits_.count, 13);
    for (int32_t i = 0; i < hits_.count; ++i) kept_.push_back(hits_.hits[i]);
  }
  void TearDown() override {
    stepping::Steps().clear();
    ReleaseHits(&hits_);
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
  int32_t Run(std::vector<Step> steps) {
    stepping::Begin(std::move(steps));
    return RunHitList(owner_, &hits_, SteppingProc);
  }
  // The view shows hit `index` as Search Again shows a match: its article,
  // the hit marked, its line on top as far as the last page allows.
  void ExpectShown(int32_t index) {
    const SearchHit& hit = kept_[index];
    const ArticleView* v = g_app.view;
    EXPECT_EQ(g_app.currentArticle, hit.article);
    EXPECT_EQ(v->hitStart, hit.last + 1 - hit.length);
    EXPECT_EQ(v->hitEnd, hit.last + 1);
    const int32_t row = HitRow(v);
    ASSERT_GE(row, 0);
    EXPECT_EQ(v->topLine, std::min<int32_t>(row, v->lastPageStart));
  }

  AppGlobals saved_;
  plat::Window owner_ = nullptr;
  std::vector<uint8_t> pattern_;
  HitCollection hits_{};
  std::vector<SearchHit> kept_;
};

TEST_F(FindAllDialog, ATapOnTheTenthRowOpensTheTenthHitAndSearchAgainTheEleventh) {
  std::u16string caption;
  const int32_t opened = Run({[&](plat::Window w) {
    char16_t title[40] = {};
    plat::WindowTitle(w, title, 40);
    caption = title;
    const HitList* list = FindAllList();
    ASSERT_NE(list, nullptr);
    ASSERT_GE(list->pageRows, 10);
    int32_t x = list->left + list->width / 2;
    int32_t y = list->top + 9 * list->rowHeight + list->rowHeight / 2;
    ASSERT_EQ(HitRowAt(list, x, y), 9);
    ASSERT_TRUE(plat::ClientPointToScreen(w, &x, &y));
    plat::InputStylusDown(x, y);
    plat::InputStylusUp(x, y);
  }});
  EXPECT_EQ(caption, u"13 in 3 books");
  EXPECT_EQ(opened, 9);
  ExpectShown(9);
  ASSERT_EQ(SearchAgain(owner_, g_app.searchString), 1);
  ExpectShown(10);
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(FindAllDialog, KeysMoveTheChoiceEnterOpensItEscapeLeavesTheView) {
  // End, then Up twice: the eleventh of thirteen.
  EXPECT_EQ(Run({[](plat::Window) {
                   for (uint32_t key : {plat::KeyDown, plat::KeyPageDown, plat::KeyEnd, plat::KeyUp, plat::KeyUp})
                     Press(key);
                 },
                 [](plat::Window) { EXPECT_EQ(FindAllList()->selected, 10); }, [](plat::Window) { Press(plat::KeyEnter); },
                 stepping::LetPaintsThrough}),
            10);
  ExpectShown(10);
  const ArticleView before = *g_app.view;
  EXPECT_EQ(Run({[](plat::Window) { Press(plat::KeyHome); }, [](plat::Window) { Press(plat::KeyEscape); },
                 stepping::LetPaintsThrough}),
            -1);
  EXPECT_EQ(g_app.currentArticle, kept_[10].article);
  EXPECT_EQ(g_app.view->hitStart, before.hitStart);
  EXPECT_EQ(g_app.view->topLine, before.topLine);
}

TEST_F(FindAllDialog, GoldenPicture) {
  Run({stepping::LetPaintsThrough,
       [](plat::Window) { ExpectGolden(plat::ScreenSurface(), "tests/search/golden", "find_all_480x800"); }});
}

TEST_F(FindAllDialog, APatternFoundNowhereSaysSo) {
  EXPECT_EQ(FindAll(owner_, Pattern("אוטובוס").data()), -1);
  const std::vector<plat::ShownMessage> shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Not Found!");
  EXPECT_EQ(g_app.currentArticle, 1);
}

}  // namespace
