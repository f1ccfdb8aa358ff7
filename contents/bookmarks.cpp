#include "contents/bookmarks.h"

#include <cstring>

#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "shell/state/app_globals.h"

const char16_t kRemoveBookmarkQuestion[] = u"Remove Bookmark?\n\nCancel - Don't ask again";

namespace {

// The heading's title "jiyu" is yod, tet, resh, pe in display order: read
// right to left, pe, resh, tet, yod.
constexpr uint8_t kHeading[kBookmarkHeadingSize] = {
    kBookmarkSectionId & 0xFF, kBookmarkSectionId >> 8, 0xC1, 0x01, 'j', 'i', 'y', 'u', 0};

// The units before the list's zero (the settings leave none inside; a list
// set in memory might).
uint32_t LiveBookmarkCount() {
  if (!g_app.bookmarks) return 0;
  uint32_t n = 0;
  while (n < g_app.bookmarkCount && g_app.bookmarks[n] != 0) ++n;
  return n;
}

// The contents entry that links to article `number`.
bool FindArticleEntry(const ContentsText& contents, uint16_t number, ContentsEntryInfo* found) {
  const auto id = static_cast<uint16_t>(number | ContentsArticle);
  for (uint32_t offset = 0; ReadContentsEntry(contents, offset, found); offset = found->next) {
    if (found->id == id) return true;
  }
  return false;
}

// Writes the section into `out` (when given) and returns its size without
// the end marker; *entriesOut gets the number of entries. Entries that
// would carry the section past `budget` bytes (its end marker included)
// are left out; the list itself keeps them.
uint32_t WriteSection(const ContentsText& contents, uint32_t budget, uint8_t* out, uint32_t* entriesOut) {
  uint32_t size = kBookmarkHeadingSize;
  uint32_t entries = 0;
  if (out) std::memcpy(out, kHeading, kBookmarkHeadingSize);
  const uint32_t count = LiveBookmarkCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t b = g_app.bookmarks[i];
    ContentsEntryInfo entry{};
    if (!FindArticleEntry(contents, b, &entry)) continue;
    const uint32_t bytes = entry.length + kContentsEntryHeader + 1;
    if (size + bytes + kContentsEndMarker > budget) break;
    if (out) {
      uint8_t* p = out + size;
      const auto id = static_cast<uint16_t>(b | ContentsArticle);
      p[0] = static_cast<uint8_t>(id & 0xFF);
      p[1] = static_cast<uint8_t>(id >> 8);
      p[2] = kBookmarkEntryStyle;
      p[3] = kBookmarkEntryLevel;
      std::memcpy(p + kContentsEntryHeader, contents.bytes + entry.textOffset, entry.length);
      p[kContentsEntryHeader + entry.length] = 0;
    }
    size += bytes;
    ++entries;
  }
  if (out) std::memset(out + size, 0, kContentsEndMarker);
  *entriesOut = entries;
  return size;
}

}  // namespace

void AddBookmark() {
  const uint32_t count = LiveBookmarkCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (g_app.bookmarks[i] == g_app.currentArticle) return;
  }
  auto* list = static_cast<uint16_t*>(plat::MemAlloc((count + 2) * sizeof(uint16_t)));
  if (!list) return;
  if (count) std::memcpy(list, g_app.bookmarks, count * sizeof(uint16_t));
  list[count] = g_app.currentArticle;
  list[count + 1] = 0;
  plat::MemFree(g_app.bookmarks);
  g_app.bookmarks = list;
  g_app.bookmarkCount = count + 1;
  g_app.bookmarksChanged = true;
}

void RemoveBookmark() {
  if (!g_app.bookmarks) return;
  const uint32_t count = LiveBookmarkCount();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (g_app.bookmarks[i] != g_app.currentArticle) g_app.bookmarks[kept++] = g_app.bookmarks[i];
  }
  if (kept == count) return;
  g_app.bookmarks[kept] = 0;
  g_app.bookmarkCount = kept;
  g_app.bookmarksChanged = true;
}

void ToggleBookmark(int bookmarked) {
  if (!bookmarked) {
    AddBookmark();
    return;
  }
  if (!(g_app.bookmarkFlags & BookmarkNoPrompt)) {
    const int32_t answer = plat::ShowMessageBox(g_app.mainWindow, kRemoveBookmarkQuestion,
                                                u"Bookmark",
                                                plat::MsgBoxYesNoCancel | plat::MsgBoxEscapeDismisses);
    // No keeps it; so do Escape and a box that went away unanswered, since
    // nobody agreed to lose the bookmark. Only the Cancel button removes it
    // and stops the question.
    if (answer == plat::MsgAnswerNo || answer == plat::MsgAnswerDismissed || answer == 0) return;
    if (answer == plat::MsgAnswerCancel) g_app.bookmarkFlags |= BookmarkNoPrompt;
  }
  RemoveBookmark();
}

ContentsText MergeBookmarks(ContentsText contents) {
  if (!g_app.bookmarks || g_app.bookmarkCount == 0) return contents;
  ContentsText section = BuildBookmarkSection(contents);
  if (!section.bytes) return contents;
  return JoinContentsTexts(section, contents);
}

ContentsText BuildBookmarkSection(ContentsText contents) {
  // The section gets the room the contents leave it, so that the two join.
  const uint32_t used = contents.bytes ? ContentsEntriesLength(contents) : 0;
  if (used + kBookmarkHeadingSize + kContentsEndMarker > kMaxContentsText) return {nullptr, 0};
  const uint32_t budget = kMaxContentsText - used;
  uint32_t entries = 0;
  const uint32_t size = WriteSection(contents, budget, nullptr, &entries);
  // A heading over no entry would be a section without children.
  if (entries == 0) return {nullptr, 0};
  auto* bytes = static_cast<uint8_t*>(plat::MemAlloc(size + kContentsEndMarker));
  if (!bytes) return {nullptr, 0};
  WriteSection(contents, budget, bytes, &entries);
  return {bytes, size + kContentsEndMarker};
}

ContentsText JoinContentsTexts(ContentsText first, ContentsText second) {
  if (!second.bytes) return first;
  if (!first.bytes) return second;
  const uint32_t length1 = ContentsEntriesLength(first);
  const uint32_t length2 = ContentsEntriesLength(second);
  const uint32_t size = length1 + length2 + kContentsEndMarker;
  uint8_t* bytes = nullptr;
  if (size <= kMaxContentsText) bytes = static_cast<uint8_t*>(plat::MemAlloc(size));
  if (!bytes) {
    ReleaseContentsText(&first);
    return second;
  }
  std::memcpy(bytes, first.bytes, length1);
  std::memcpy(bytes + length1, second.bytes, length2);
  std::memset(bytes + length1 + length2, 0, kContentsEndMarker);
  ReleaseContentsText(&first);
  ReleaseContentsText(&second);
  return {bytes, size};
}
