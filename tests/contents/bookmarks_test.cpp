// Bookmarks: adding and removing the current article, the question before
// a removal and its three answers, and the section built in front of the
// contents.
#include <gtest/gtest.h>

#include <vector>

#include "contents/bookmarks.h"
#include "tests/contents/contents_test_util.h"

namespace {

using namespace contents_test;

class BookmarksTest : public ContentsFixture {
 protected:
  void TearDown() override {
    plat::SetMessageBoxAutoAnswer(0);
    FreeList();
    ContentsFixture::TearDown();
  }
  static void Set(std::vector<uint16_t> units, uint32_t count) {
    FreeList();
    g_app.bookmarks = static_cast<uint16_t*>(plat::MemAlloc(units.size() * 2));
    std::copy(units.begin(), units.end(), g_app.bookmarks);
    g_app.bookmarkCount = count;
  }
  static void FreeList() {
    plat::MemFree(g_app.bookmarks);
    g_app.bookmarks = nullptr;
    g_app.bookmarkCount = 0;
  }
  static std::vector<uint16_t> List() {
    if (!g_app.bookmarks) return {};
    return {g_app.bookmarks, g_app.bookmarks + g_app.bookmarkCount + 1};
  }
  static std::vector<uint8_t> Of(ContentsText text) {
    std::vector<uint8_t> b(text.bytes, text.bytes + text.size);
    ReleaseContentsText(&text);
    return b;
  }
};

TEST_F(BookmarksTest, AddingIsOnceAndRemovingCompactsInPlace) {
  g_app.currentArticle = 4;
  AddBookmark();
  EXPECT_EQ(List(), (std::vector<uint16_t>{4, 0}));
  AddBookmark();
  EXPECT_EQ(List(), (std::vector<uint16_t>{4, 0}));
  g_app.currentArticle = 9;
  AddBookmark();
  g_app.currentArticle = 4;
  RemoveBookmark();
  EXPECT_EQ(List(), (std::vector<uint16_t>{9, 0}));
  g_app.currentArticle = 9;
  const uint16_t* buffer = g_app.bookmarks;
  RemoveBookmark();
  EXPECT_EQ(List(), (std::vector<uint16_t>{0}));
  EXPECT_EQ(g_app.bookmarks, buffer) << "not reallocated";
  // A stored list with a zero before its counted end: the list ends there.
  Set({3, 0, 5, 0}, 3);
  g_app.currentArticle = 5;
  AddBookmark();
  EXPECT_EQ(List(), (std::vector<uint16_t>{3, 5, 0}));
  // No memory: silently not added.
  g_app.currentArticle = 7;
  plat::MemFailAfter(0);
  AddBookmark();
  plat::MemFailAfter(-1);
  EXPECT_EQ(List(), (std::vector<uint16_t>{3, 5, 0}));
  EXPECT_TRUE(plat::TakeShownMessages().empty());
}

TEST_F(BookmarksTest, TheQuestionAndItsAnswers) {
  struct Case {
    const char* name;
    int32_t answer;
    bool removed;
    bool noPrompt;
  };
  const Case cases[] = {
      {"No", plat::MsgAnswerNo, false, false},
      {"Yes", plat::MsgAnswerYes, true, false},
      {"Escape: nothing", plat::MsgAnswerDismissed, false, false},
      {"Cancel: don't ask again", plat::MsgAnswerCancel, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.bookmarkFlags = 0;
    Set({2, 6, 0}, 2);
    g_app.currentArticle = 6;
    plat::SetMessageBoxAutoAnswer(c.answer);
    ToggleBookmark(1);
    const auto shown = plat::TakeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Remove Bookmark?\n\nCancel - Don't ask again");
    EXPECT_EQ(shown[0].caption, u"Bookmark");
    EXPECT_EQ(shown[0].flags, static_cast<uint32_t>(plat::MsgBoxYesNoCancel | plat::MsgBoxEscapeDismisses));
    const std::vector<uint16_t> want =
        c.removed ? std::vector<uint16_t>{2, 0} : std::vector<uint16_t>{2, 6, 0};
    EXPECT_EQ(List(), want);
    EXPECT_EQ((g_app.bookmarkFlags & BookmarkNoPrompt) != 0, c.noPrompt);
  }
  // After Cancel nothing is asked for the rest of the run.
  g_app.bookmarkFlags = BookmarkNoPrompt;
  g_app.currentArticle = 2;
  ToggleBookmark(1);
  EXPECT_TRUE(plat::TakeShownMessages().empty());
  EXPECT_EQ(List(), (std::vector<uint16_t>{0}));
  ToggleBookmark(0);
  EXPECT_EQ(List(), (std::vector<uint16_t>{2, 0}));
}

TEST_F(BookmarksTest, TheSectionCopiesTheContentsEntriesOfItsBookmarks) {
  const std::vector<uint8_t> contents =
      Bytes({{0x4001, 0x81, 1, "ab"}, {0x4002, 0x81, 1, "cd"}, {0x4003, 0x81, 1, "efg"}});
  Set({3, 40, 1, 0}, 3);  // 40 names no entry: kept, but shows nothing
  const std::vector<uint8_t> heading = {0x77, 0x88, 0xC1, 0x01, 'j', 'i', 'y', 'u', 0};
  std::vector<uint8_t> section = heading;
  section.insert(section.end(), {0x03, 0x40, 0x81, 0x02, 'g', 'f', 'e', 0});
  section.insert(section.end(), {0x01, 0x40, 0x81, 0x02, 'b', 'a', 0});
  std::vector<uint8_t> want = section;
  want.insert(want.end(), 5, 0);
  ContentsText read = Own(contents);
  EXPECT_EQ(Of(BuildBookmarkSection(read)), want);
  ReleaseContentsText(&read);
  EXPECT_EQ(List(), (std::vector<uint16_t>{3, 40, 1, 0}));

  std::vector<uint8_t> merged = section;
  merged.insert(merged.end(), contents.begin(), contents.end());
  EXPECT_EQ(Of(MergeBookmarks(Own(contents))), merged);

  // A heading over no entry would be a section without children: without
  // the contents, or with bookmarks that name no article, the contents pass
  // through alone; so they do without bookmarks.
  EXPECT_EQ(MergeBookmarks(ContentsText{nullptr, 0}).bytes, nullptr);
  for (const std::vector<uint16_t>& none : {std::vector<uint16_t>{13, 0}, std::vector<uint16_t>{65535, 0}}) {
    Set(none, 1);
    EXPECT_EQ(Of(MergeBookmarks(Own(contents))), contents) << none[0];
  }
  Set({0}, 0);
  EXPECT_EQ(Of(MergeBookmarks(Own(contents))), contents);
  // No memory for the join: the contents without the section.
  Set({1, 0}, 1);
  plat::MemFailAfter(1);
  EXPECT_EQ(Of(MergeBookmarks(Own(contents))), contents);
  plat::MemFailAfter(-1);
}

// A list longer than the contents text can hold beside the twelve books:
// the section shows its first entries that fit, the books stay, and the
// list itself keeps every entry.
TEST_F(BookmarksTest, ATooLongListShowsWhatFitsAndKeepsTheRest) {
  std::vector<uint16_t> units;
  for (int i = 0; i < 6000; ++i) units.push_back(static_cast<uint16_t>(1 + i % 12));
  units.push_back(0);
  Set(units, 6000);
  ContentsText carried = CarriedContents();
  const uint32_t booksLength = ContentsEntriesLength(carried);
  const std::vector<uint8_t> books(carried.bytes, carried.bytes + booksLength);
  const std::vector<uint8_t> merged = Of(MergeBookmarks(carried));
  ASSERT_LE(merged.size(), kMaxContentsText);
  ASSERT_GT(merged.size(), books.size() + kBookmarkHeadingSize);
  const std::vector<uint8_t> tail(merged.end() - kContentsEndMarker - books.size(), merged.end() - kContentsEndMarker);
  EXPECT_EQ(tail, books) << "the books follow the section whole";
  EXPECT_EQ(merged[0], kBookmarkSectionId & 0xFF);
  EXPECT_EQ(g_app.bookmarkCount, 6000u);
  EXPECT_EQ(List(), units);
}

}  // namespace
