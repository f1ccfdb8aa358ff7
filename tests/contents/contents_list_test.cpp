// The contents list and its outline: the carried contents laid out with
// and without the bookmark section, each book's chapters against the
// source texts, the chapters unseen by the rules of a reader without
// them, titles broken at spaces or cut, rows taking at least one byte,
// taps, opening and closing sections and books, the state carried over a
// re-layout, revealing an article, paging and scrolling.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "codec/glyphs/glyph_drawing.h"
#include "content/verse_places.h"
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

// The twelve books are shown, each closed over its hidden chapters one
// level deeper, and drawn with a section's closed icon.
TEST_F(ContentsListTest, CarriedContentsAreTwelveBooksClosedOverTheirChapters) {
  ASSERT_EQ(Make(CarriedContents(), 224, 300), ContentsLaidOut);
  EXPECT_EQ(list_->shownCount, 12);
  std::vector<const ContentsRow*> books;
  for (const ContentsRow& row : std::span(list_->rows, list_->rowCount)) {
    if (row.style & ContentsShown) {
      books.push_back(&row);
      continue;
    }
    SCOPED_TRACE(row.id);
    ASSERT_FALSE(books.empty()) << "a chapter before the first book";
    EXPECT_TRUE(IsChapterId(row.id));
    EXPECT_EQ(ChapterIdBook(row.id), books.size());
    EXPECT_EQ(row.style, kChapterEntryStyle);
    EXPECT_EQ(RowIndent(list_, &row), 2 * ContentsIndentStep);
  }
  ASSERT_EQ(books.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const ContentsRow& row = *books[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(row.id, 0x4001 + i);
    EXPECT_EQ(row.style, 0x81);
    EXPECT_EQ(RowIndent(list_, &row), ContentsIndentStep);
    EXPECT_EQ(row.height, list_->rows[0].height);
    EXPECT_TRUE(HasChapterRows(list_, &row));
  }
  EXPECT_EQ(list_->lastPageFirst, 0);
  ASSERT_EQ(PaintContentsList(list_, true), 0);
  EXPECT_EQ(list_->paintedRows, 12);
  for (auto [row, y] : Page()) EXPECT_EQ(IconBeside(*row, y), kClosedColour) << row->id;
}

// The chapter numbers of each book as the source texts give them, read
// here from the tab-separated files without the packer: the first column
// of every verse line, each number once.
std::vector<std::vector<int>> SourceChapters() {
  const std::string dir = TOVANEL_SOURCE_DIR "/resources/text/";
  std::vector<std::vector<int>> books;
  std::ifstream list(dir + "books.tsv");
  std::string line;
  std::getline(list, line);  // the header
  while (std::getline(list, line)) {
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    const std::string file = line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1);
    std::ifstream verses(dir + file);
    EXPECT_TRUE(verses) << file;
    std::vector<int> chapters;
    std::getline(verses, line);  // the header
    while (std::getline(verses, line)) {
      if (line.empty()) continue;
      const int chapter = std::stoi(line.substr(0, line.find('\t')));
      if (chapters.empty() || chapters.back() != chapter) chapters.push_back(chapter);
    }
    books.push_back(chapters);
  }
  return books;
}

// Each book's chapter rows: one per chapter of its source text, in order,
// each titled with the bytes of the heading that opens the chapter in the
// article.
TEST_F(ContentsListTest, EachBookListsTheChaptersOfItsSourceTitledAsTheTextHeadsThem) {
  const std::vector<std::vector<int>> source = SourceChapters();
  ASSERT_EQ(source.size(), 12u);
  ASSERT_EQ(Make(CarriedContents(), 224, 300), ContentsLaidOut);
  std::vector<std::vector<const ContentsRow*>> listed(12);
  for (const ContentsRow& row : std::span(list_->rows, list_->rowCount)) {
    if (IsChapterId(row.id) && ChapterIdBook(row.id) >= 1 && ChapterIdBook(row.id) <= 12)
      listed[ChapterIdBook(row.id) - 1].push_back(&row);
  }
  for (uint16_t book = 1; book <= 12; ++book) {
    SCOPED_TRACE(book);
    const std::vector<const ContentsRow*>& rows = listed[book - 1];
    std::vector<int> numbers;
    for (const ContentsRow* row : rows) numbers.push_back(ChapterIdNumber(row->id));
    EXPECT_EQ(numbers, source[book - 1]);
    TextBuffer text = LoadTextResource(book, nullptr);
    ASSERT_NE(text.bytes, nullptr);
    std::vector<std::string> headings;
    ParagraphRecord r{};
    for (uint32_t offset = 0; ReadRecord(text.bytes, text.length + 2, offset, &r); offset = r.next) {
      if (IsChapterHeading(r)) headings.emplace_back(reinterpret_cast<const char*>(text.bytes + r.textOffset), r.textLength);
    }
    ReleaseText(&text);
    ASSERT_EQ(headings.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string stored(reinterpret_cast<const char*>(list_->text.bytes + rows[i]->textOffset), rows[i]->length);
      EXPECT_EQ(stored, headings[i]) << "chapter " << i + 1;
    }
  }
}

// The carried contents walked by the rules of a reader that knows no
// chapters: entries shown as the text marks them, only sections opening,
// an article revealed by an entry without the section bit, a bookmark
// copying the entry whose id is exactly the article's link. Such a reader
// still lists the twelve books in order and nothing else.
TEST_F(ContentsListTest, AReaderWithoutChaptersStillListsTheTwelveBooks) {
  const ContentsText carried = CarriedContents();
  std::vector<uint16_t> shown;
  uint32_t hidden = 0;
  ContentsEntryInfo entry{};
  for (uint32_t offset = 0; ReadContentsEntry(carried, offset, &entry); offset = entry.next) {
    if (entry.style & ContentsShown) {
      shown.push_back(entry.id);
      EXPECT_EQ(entry.id & ContentsSection, 0) << "a shown entry that opens: " << std::hex << entry.id;
      EXPECT_EQ(entry.level, 1);
      continue;
    }
    ++hidden;
    EXPECT_NE(entry.id & ContentsSection, 0) << "revealed as an article: " << std::hex << entry.id;
    EXPECT_GT(entry.level, 1);
  }
  std::vector<uint16_t> books;
  for (uint16_t n = 1; n <= 12; ++n) books.push_back(ContentsArticle | n);
  EXPECT_EQ(shown, books);
  EXPECT_GT(hidden, 0u) << "the chapters are there";

  // The list's own walk, which those rules were kept in, agrees; and
  // revealing any book, or bookmarking it, shows no chapter.
  Bookmark({11, 5});
  ASSERT_EQ(Make(MergeBookmarks(carried), 224, 300), ContentsLaidOut);
  Unbookmark();
  for (uint16_t n = 1; n <= 12; ++n) RevealArticle(list_, n);
  std::vector<uint16_t> listed;
  for (const ContentsRow& row : Rows())
    if (row.style & ContentsShown) listed.push_back(row.id);
  std::vector<uint16_t> want = {kBookmarkSectionId, ContentsArticle | 11, ContentsArticle | 5};
  want.insert(want.end(), books.begin(), books.end());
  EXPECT_EQ(listed, want);
}

TEST_F(ContentsListTest, BookmarksThreeAndOneHeadTheContents) {
  Bookmark({3, 1});
  ASSERT_EQ(Make(MergeBookmarks(CarriedContents()), 224, 320), ContentsLaidOut);
  Unbookmark();
  const std::vector<ContentsRow> rows = Rows();
  ASSERT_GT(rows.size(), 15u);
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
  // The contents' own entry for article 1 follows the bookmark with its id,
  // and is an entry of its own: a book with chapters.
  EXPECT_EQ(IconBeside(*page[2].first, page[2].second), kPageColour) << "the bookmark opens nothing";
  EXPECT_EQ(IconBeside(*page[3].first, page[3].second), kClosedColour);
  EXPECT_EQ(IconBeside(*page[4].first, page[4].second), kClosedColour);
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
  const uint16_t carriedRows = list_->rowCount;
  EXPECT_EQ(LayoutContents(list_, Own(Bytes({{0x4001, 0x81, 1, ""}}))), ContentsRefused);
  EXPECT_EQ(LayoutContents(list_, Own({0, 0, 0})), ContentsRefused);
  EXPECT_EQ(LayoutContents(list_, ContentsText{nullptr, 0}), ContentsNoText);
  EXPECT_EQ(list_->rowCount, carriedRows);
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
  const ContentsRow& link = *page[1].first;  // the bookmark of article 3, at level 2
  const ContentsRow& book = *page[2].first;  // article 1 at level 1, with its chapters
  const int32_t headingY = page[0].second + 2, linkY = page[1].second + 2, bookY = page[2].second + 2;
  // At level 1 the indent is the icon's room.
  const int32_t bookIcon = book.x + book.width + kRowIconGap + kRowIconSize / 2;
  struct Tap { const char* where; int32_t x, y; int32_t want; bool open; };
  // In order: a book's taps open and close it.
  const Tap taps[] = {
      {"title", link.x + 1, linkY, 3, false},
      {"icon", link.x + link.width + kRowTapReach, linkY, 3, false},
      {"left of the title", link.x - 1, linkY, 0, false},
      {"link's indent", link.x + link.width + kRowTapReach + 1, linkY, 0, false},
      {"book's title", book.x + 1, bookY, 1, false},
      {"book's title, its last pixel", book.x + book.width, bookY, 1, false},
      {"book's icon", bookIcon, bookY, -1, true},
      {"book's indent, at the list's edge", 20 + 200, bookY, -1, false},
      {"book's gap", book.x + book.width + 1, bookY, -1, true},
      {"outside the list", 19, linkY, 0, true},
      {"below the rows", 100, 30 + 120, HitBelowRows, true},
  };
  const uint16_t shown = list_->shownCount;
  for (const Tap& t : taps) {
    EXPECT_EQ(HitTestContents(list_, t.x, t.y), t.want) << t.where;
    EXPECT_EQ((book.style & ContentsOpen) != 0, t.open) << t.where;
    EXPECT_EQ(list_->shownCount, t.open ? shown + 14 : shown) << t.where << ": Hosea's fourteen chapters";
  }
  EXPECT_EQ(HitTestContents(list_, heading.x + 1, headingY), -0x877);
  EXPECT_EQ(list_->rows[0].style & ContentsOpen, 0);
  // A tap on a chapter names its book and the chapter.
  PaintContentsList(list_, true);
  const auto opened = Page();
  ASSERT_GE(opened.size(), 3u);
  const ContentsRow& chapter = *opened[2].first;
  ASSERT_TRUE(IsChapterId(chapter.id));
  uint16_t number = 0;
  EXPECT_EQ(HitTestContents(list_, chapter.x + 1, opened[2].second + 2, &number), 1);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(HitTestContents(list_, chapter.x + chapter.width + kRowTapReach + 1, opened[2].second + 2, &number), 0)
      << "a chapter's indent";
  EXPECT_EQ(number, 0);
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
  // The last page ends with the last shown row: the last book, its
  // chapters hidden.
  PaintContentsList(list_, true);
  EXPECT_EQ(Page().back().first->id, 0x400C);
  for (const ContentsRow* row = Page().back().first + 1; row->style != 0; ++row)
    EXPECT_EQ(row->style & ContentsShown, 0);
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
