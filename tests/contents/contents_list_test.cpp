// The contents list and its outline: the carried contents laid out with
// and without the bookmark section, titles broken at spaces or cut, rows
// taking at least one byte, taps, opening and closing sections, the state
// carried over a re-layout, revealing an article, paging and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/glyphs/glyph_drawing.h"
#include "contents/bookmarks.h"
#include "contents/outline.h"
#include "tests/contents/contents_test_util.h"

namespace {

using namespace contents_test;

class ContentsListTest : public ContentsFixture {
 protected:
  std::vector<ContentsRow> Rows() const {
    return {list_->rows, list_->rows + list_->rowCount};
  }
  // The y at which each shown row of the page is drawn, from firstRow on.
  std::vector<std::pair<const ContentsRow*, int32_t>> Page() const {
    std::vector<std::pair<const ContentsRow*, int32_t>> page;
    int32_t y = list_->top;
    int32_t remaining = list_->height;
    for (const ContentsRow* row = FirstPageRow(list_); row->style; ++row) {
      if (remaining < row->height) break;
      if (!(row->style & ContentsShown)) continue;
      page.emplace_back(row, y);
      y += row->height;
      remaining -= row->height;
    }
    return page;
  }
  int32_t Width(const std::string& reading) {
    std::string stored(reading.rbegin(), reading.rend());
    plat::Font* old = SelectContentsFont(list_, 1);
    int32_t w = 0x7FFF, n = static_cast<int32_t>(stored.size());
    MeasureRun(dc_, CurrentTextMode(), reinterpret_cast<const uint8_t*>(reading.data()), &w, &n);
    plat::SelectFont(dc_, old);
    return w;
  }
  void Bookmark(std::vector<uint16_t> numbers) {
    numbers.push_back(0);
    g_app.bookmarks = static_cast<uint16_t*>(plat::MemAlloc(numbers.size() * 2));
    std::copy(numbers.begin(), numbers.end(), g_app.bookmarks);
    g_app.bookmarkCount = static_cast<uint16_t>(numbers.size() - 1);
  }
  void Unbookmark() {
    plat::MemFree(g_app.bookmarks);
    g_app.bookmarks = nullptr;
    g_app.bookmarkCount = 0;
  }
};

TEST_F(ContentsListTest, CarriedContentsAreTwelveLinksWithPageIcons) {
  ASSERT_EQ(Make(CarriedContents(), 224, 300), ContentsLaidOut);
  ASSERT_EQ(list_->rowCount, 12);
  EXPECT_EQ(list_->shownCount, 12);
  for (int i = 0; i < 12; ++i) {
    const ContentsRow& row = list_->rows[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(row.id, 0x4001 + i);
    EXPECT_EQ(row.style, 0x81);
    EXPECT_EQ(RowIndent(list_, &row), ContentsIndentStep);
    EXPECT_EQ(row.height, list_->rows[0].height);
  }
  EXPECT_EQ(list_->lastPageFirst, 0);
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  EXPECT_EQ(list_->paintedRows, 12);
  for (auto [row, y] : Page()) EXPECT_EQ(IconBeside(*row, y), kPageColour) << row->id;
}

TEST_F(ContentsListTest, BookmarksThreeAndOneHeadTheContents) {
  Bookmark({3, 1});
  ASSERT_EQ(Make(MergeBookmarks(CarriedContents()), 224, 320), ContentsLaidOut);
  Unbookmark();
  const std::vector<ContentsRow> rows = Rows();
  ASSERT_EQ(rows.size(), 15u);
  EXPECT_EQ(list_->shownCount, 15);
  struct Want { uint16_t id; uint8_t style; int32_t indent; };
  const Want want[] = {{0x8877, 0xC1, 13}, {0x4003, 0x81, 26}, {0x4001, 0x81, 26}, {0x4001, 0x81, 13}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, want[i].id);
    EXPECT_EQ(rows[i].style, want[i].style);
    EXPECT_EQ(RowIndent(list_, &rows[i]), want[i].indent);
  }
  EXPECT_EQ(RowReading(list_, rows[0]), "uyij");
  EXPECT_EQ(RowReading(list_, rows[2]), RowReading(list_, rows[3]));
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  ASSERT_GE(page.size(), 5u);
  EXPECT_EQ(IconBeside(*page[0].first, page[0].second), kOpenColour);
  EXPECT_EQ(IconBeside(*page[1].first, page[1].second), kPageColour);
  // The contents' own entry for article 1 follows the bookmark with its id.
  EXPECT_EQ(IconBeside(*page[3].first, page[3].second), plat::MakeColour(255, 255, 255));
  EXPECT_EQ(IconBeside(*page[4].first, page[4].second), kPageColour);
}

TEST_F(ContentsListTest, LongTitlesBreakAtTheLastSpaceThatFitsOrAreCut) {
  const std::string title = "abcd efgh ijkl mnop qrst";
  const std::string word = "abcdefghijklmnopqrstuvwxyz";
  ASSERT_EQ(Make(Own(Bytes({{0x4001, 0x81, 0, title}, {0x4002, 0x81, 0, word}})), 1000, 300),
            ContentsLaidOut);
  const int32_t width = Width("abcd efgh ijkl") + 2;
  const int32_t wordWidth = Width(word);
  ASSERT_EQ(ResizeContentsList(list_, width, 300), ContentsLaidOut);
  std::vector<std::string> titleRows, wordRows;
  for (const ContentsRow& row : Rows()) {
    EXPECT_LE(row.width, width);
    EXPECT_EQ(row.x + row.width, width) << "right-aligned";
    (row.id == 0x4001 ? titleRows : wordRows).push_back(RowReading(list_, row));
  }
  EXPECT_EQ(titleRows, (std::vector<std::string>{"abcd efgh ijkl", "mnop qrst"}));
  ASSERT_GE(wordRows.size(), static_cast<std::size_t>(wordWidth / width));
  std::string joined;
  for (const std::string& r : wordRows) joined += r;
  EXPECT_EQ(joined, word) << "cut where the width ends, nothing lost";
  EXPECT_GT(Width(wordRows[0] + word[wordRows[0].size()]), width) << "each piece as long as fits";
  // Only the first row of an entry gets an icon.
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  EXPECT_EQ(IconBeside(*page[0].first, page[0].second), kPageColour);
  EXPECT_EQ(IconBeside(*page[1].first, page[1].second), plat::MakeColour(255, 255, 255));
}

TEST_F(ContentsListTest, EveryRowTakesAByteWhenNothingFits) {
  ASSERT_EQ(Make(Own(Bytes({{0x4001, 0x81, 3, "ab cd"}})), 1, 300), ContentsLaidOut);
  EXPECT_EQ(list_->rowCount, 4);
  for (const ContentsRow& row : Rows()) EXPECT_EQ(row.length, 1);
}

TEST_F(ContentsListTest, RefusedAndBrokenTextsStayInsideTheirBuffers) {
  // Refused: the list keeps what it had and the text is released.
  ASSERT_EQ(Make(CarriedContents(), 224, 300), ContentsLaidOut);
  EXPECT_EQ(LayoutContents(list_, Own(Bytes({{0x4001, 0x81, 1, ""}}))), ContentsRefused);
  EXPECT_EQ(LayoutContents(list_, Own({0, 0, 0})), ContentsRefused);
  EXPECT_EQ(LayoutContents(list_, ContentsText{nullptr, 0}), ContentsNoText);
  EXPECT_EQ(list_->rowCount, 12);
  // No end marker, and a last title without its zero.
  std::vector<uint8_t> cut = Bytes({{0x4001, 0x81, 1, "ab"}, {0x4002, 0x81, 1, "cdef"}}, false);
  cut.pop_back();
  ASSERT_EQ(LayoutContents(list_, Own(cut)), ContentsLaidOut);
  ASSERT_EQ(list_->rowCount, 2);
  EXPECT_EQ(RowReading(list_, list_->rows[1]), "cdef");
  EXPECT_EQ(PaintContentsList(list_, true), 0);
}

TEST_F(ContentsListTest, TapsOnTitlesIconsIndentsAndBelowTheRows) {
  Bookmark({3});
  ASSERT_EQ(Make(MergeBookmarks(CarriedContents()), 200, 120, 20, 30), ContentsLaidOut);
  Unbookmark();
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  ASSERT_GE(page.size(), 3u);
  const ContentsRow& heading = *page[0].first;
  const ContentsRow& link = *page[2].first;  // article 1 at level 1
  const int32_t headingY = page[0].second + 2, linkY = page[2].second + 2;
  struct Tap { const char* where; int32_t x, y; int32_t want; };
  const Tap taps[] = {
      {"title", link.x + 1, linkY, 1},
      {"icon", link.x + link.width + kRowTapReach, linkY, 1},
      {"left of the title", link.x - 1, linkY, 0},
      {"link's indent", link.x + link.width + kRowTapReach + 1, linkY, 0},
      {"outside the list", 19, linkY, 0},
      {"below the rows", 100, 30 + 120, HitBelowRows},
  };
  for (const Tap& t : taps) EXPECT_EQ(HitTestContents(list_, t.x, t.y), t.want) << t.where;
  EXPECT_EQ(HitTestContents(list_, heading.x + 1, headingY), -0x877);
  EXPECT_EQ(list_->rows[0].style & ContentsOpen, 0);
}

TEST_F(ContentsListTest, ASectionTogglesFromItsIndentALinkDoesNot) {
  ASSERT_EQ(Make(Own(Bytes({{0x8100, 0xC1, 3, "ab"}, {0x4001, 0x81, 4, "cd"}})), 200, 300),
            ContentsLaidOut);
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  ASSERT_EQ(page.size(), 2u);
  const ContentsRow& section = *page[0].first;
  const ContentsRow& link = *page[1].first;
  const int32_t indentX = 200 - 5;  // right of the icons, inside the indent of 39
  EXPECT_EQ(HitTestContents(list_, indentX, page[1].second + 2), 0);
  EXPECT_GT(indentX, link.x + link.width + kRowTapReach);
  EXPECT_EQ(HitTestContents(list_, indentX, page[0].second + 2), -0x100);
  EXPECT_EQ(section.style & ContentsOpen, 0);
  EXPECT_EQ(link.style & ContentsShown, 0) << "its child is hidden";
}

// A section followed by its siblings has no children: a tap on it changes
// nothing, where it once hid the rows after it as if they were its own.
TEST_F(ContentsListTest, ASectionWithoutChildrenTogglesNothing) {
  ASSERT_EQ(Make(Own(Bytes({{0x8100, 0xC1, 1, "ab"}, {0x4001, 0x81, 1, "cd"}, {0x4002, 0x81, 1, "ef"}})), 200, 300),
            ContentsLaidOut);
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  ASSERT_EQ(page.size(), 3u);
  EXPECT_EQ(HitTestContents(list_, 200 - 5, page[0].second + 2), 0);
  EXPECT_NE(page[0].first->style & ContentsOpen, 0);
  EXPECT_EQ(list_->shownCount, 3);
  EXPECT_EQ(Page().size(), 3u);
}

TEST_F(ContentsListTest, ClosingTheBookmarkSectionHidesItsRowsAndShortensTheRange) {
  Bookmark({3, 1});
  ASSERT_EQ(Make(MergeBookmarks(CarriedContents()), 224, 200), ContentsLaidOut);
  Unbookmark();
  const uint16_t lastPage = list_->lastPageFirst;
  ASSERT_GT(lastPage, 2) << "the list must scroll for this test";
  EXPECT_EQ(ToggleContentsEntry(list_, &list_->rows[0]), -2167);
  EXPECT_EQ(list_->shownCount, 13);
  EXPECT_EQ(list_->rows[1].style & ContentsShown, 0);
  EXPECT_EQ(list_->rows[2].style & ContentsShown, 0);
  EXPECT_NE(list_->rows[3].style & ContentsShown, 0) << "the contents stay";
  EXPECT_EQ(list_->lastPageFirst, lastPage - 2);
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  const auto page = Page();
  EXPECT_EQ(IconBeside(*page[0].first, page[0].second), kClosedColour);
  EXPECT_EQ(page[1].first->id, 0x4001);

  // Reopening, and a re-layout after closing: restoring only adds.
  EXPECT_EQ(ToggleContentsEntry(list_, &list_->rows[0]), -2167);
  EXPECT_EQ(list_->shownCount, 15);
  EXPECT_EQ(list_->lastPageFirst, lastPage);
  ToggleContentsEntry(list_, &list_->rows[0]);
  ContentsState* state = SaveContentsState(list_);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state[0].id, 0x8877);
  EXPECT_EQ(state[0].open, 0);
  ASSERT_EQ(ResizeContentsList(list_, 200, 300), ContentsLaidOut);
  EXPECT_EQ(RestoreContentsState(list_, state), 0);
  plat::MemFree(state);
  EXPECT_EQ(list_->shownCount, 15);
  EXPECT_NE(list_->rows[0].style & ContentsOpen, 0);
}

// An outline: a section holding a subsection that holds article 5.
std::vector<Entry> Outline() {
  return {{0x8100, 0xC1, 0, "ab"},    // open section
          {0x4004, 0x81, 1, "cd"},
          {0x8101, 0x81, 1, "ef"},    // closed subsection
          {0x4005, 0x01, 2, "gh"},    // hidden
          {0x4006, 0x01, 2, "ij"},
          {0x4007, 0x81, 0, "kl"}};
}

TEST_F(ContentsListTest, RevealShowsTheArticleTheNextEntryAndAncestors) {
  ASSERT_EQ(Make(Own(Bytes(Outline())), 200, 300), ContentsLaidOut);
  EXPECT_EQ(list_->shownCount, 4);
  RevealArticle(list_, 5);
  EXPECT_EQ(list_->shownCount, 6);
  EXPECT_NE(list_->rows[3].style & ContentsShown, 0);
  EXPECT_NE(list_->rows[4].style & ContentsShown, 0) << "the entry after it";
  EXPECT_EQ(list_->rows[2].style & ContentsOpen, 0) << "a shown ancestor keeps its mark";
  // Closing the top section hides everything down to the next top entry;
  // opening it shows only its direct children.
  EXPECT_EQ(ToggleContentsEntry(list_, &list_->rows[0]), -0x100);
  EXPECT_EQ(list_->shownCount, 2);
  ToggleContentsEntry(list_, &list_->rows[0]);
  EXPECT_EQ(list_->shownCount, 4);
  EXPECT_EQ(list_->rows[3].style & ContentsShown, 0);
  // A hidden ancestor comes back closed.
  ToggleContentsEntry(list_, &list_->rows[0]);
  RevealArticle(list_, 5);
  EXPECT_NE(list_->rows[2].style & ContentsShown, 0);
  EXPECT_EQ(list_->rows[0].style & ContentsOpen, 0) << "shown with a plus";
}

// A byte wider than its row's room starts left of the list; its row keeps
// its entry's indent, so closing the section above hides only its children.
TEST_F(ContentsListTest, ARowWiderThanItsRoomKeepsItsIndent) {
  ASSERT_EQ(Make(Own(Bytes({{0x8100, 0xC1, 0, "ab"},
                            {0x4004, 0x81, 3, "W"},
                            {0x4005, 0x81, 0, "cd"}})),
                 40, 300),
            ContentsLaidOut);
  ASSERT_EQ(list_->rowCount, 3);
  EXPECT_LT(list_->rows[1].x, 0);
  EXPECT_EQ(RowIndent(list_, &list_->rows[1]), 3 * ContentsIndentStep);
  ToggleContentsEntry(list_, &list_->rows[0]);
  EXPECT_EQ(list_->rows[1].style & ContentsShown, 0);
  EXPECT_NE(list_->rows[2].style & ContentsShown, 0) << "the next top entry stays";
  EXPECT_EQ(list_->shownCount, 2);
}

// A style of key 0 holds only the marks: hidden, such a row must still not
// read as the end of the table.
TEST_F(ContentsListTest, HidingARowOfKeyZeroKeepsTheRowsAfterIt) {
  ASSERT_EQ(Make(Own(Bytes({{0x8100, 0xC1, 0, "ab"},
                            {0x4004, 0x80, 1, "cd"},
                            {0x4005, 0x81, 1, "ef"},
                            {0x4006, 0x81, 0, "gh"}})),
                 200, 300),
            ContentsLaidOut);
  ToggleContentsEntry(list_, &list_->rows[0]);
  EXPECT_EQ(list_->shownCount, 2);
  ASSERT_EQ(list_->rowCount, 4);
  for (int i = 0; i < 4; ++i) EXPECT_NE(list_->rows[i].style, 0) << i;
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  EXPECT_EQ(list_->paintedRows, 2);
  ToggleContentsEntry(list_, &list_->rows[0]);
  EXPECT_EQ(list_->shownCount, 4);
  EXPECT_NE(list_->rows[1].style & ContentsShown, 0);
}

TEST_F(ContentsListTest, ScrollingByShownRowsStopsAtBothEnds) {
  Bookmark({3, 1});
  ASSERT_EQ(Make(MergeBookmarks(CarriedContents()), 224, 100), ContentsLaidOut);
  Unbookmark();
  const uint16_t last = list_->lastPageFirst;
  ASSERT_GT(last, 3);
  EXPECT_EQ(ScrollContentsList(list_, -1, 1, 1), 1) << "nothing moved, nothing painted";
  EXPECT_EQ(list_->firstRow, 0);
  EXPECT_EQ(ScrollContentsList(list_, 2, 1, 1), 0);
  EXPECT_EQ(list_->firstRow, 2);
  EXPECT_EQ(Page().front().first, &list_->rows[2]);
  ScrollContentsList(list_, 100, 1, 1);
  EXPECT_EQ(list_->firstRow, last);
  // The last page ends with the last row.
  PaintContentsList(list_, true);
  EXPECT_EQ(Page().back().first, &list_->rows[list_->rowCount - 1]);
  ScrollContentsList(list_, -100, 1, 1);
  EXPECT_EQ(list_->firstRow, 0);
}

TEST_F(ContentsListTest, NoMemoryForRowsEndsTheTableWhereItIs) {
  ASSERT_EQ(Make(CarriedContents(), 224, 300), ContentsLaidOut);
  std::vector<Entry> many;
  for (int i = 0; i < 200; ++i) many.push_back({static_cast<uint16_t>(0x4001 + i), 0x81, 1, "ab"});
  ContentsText text = Own(Bytes(many));
  plat::MemFailAfter(40);
  EXPECT_EQ(LayoutContents(list_, text), ContentsOutOfMemory);
  plat::MemFailAfter(-1);
  const auto shown = plat::TakeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"There is not enough memory, aborting");
  EXPECT_LT(list_->rowCount, 200);
  EXPECT_EQ(list_->rows[list_->rowCount].style, 0);
  EXPECT_EQ(PaintContentsList(list_, true), 0);
}

}  // namespace
