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

// The units before the list's zero; a stored list may hold a zero before
// its counted end, and what lies after that is not part of the list.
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
// the end marker. Entries that would carry the section past the size limit
// are left out.
uint32_t WriteSection(const ContentsText& contents, uint8_t* out) {
  uint32_t size = kBookmarkHeadingSize;
  if (out) std::memcpy(out, kHeading, kBookmarkHeadingSize);
  const uint32_t count = LiveBookmarkCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint16_t b = g_app.bookmarks[i];
    ContentsEntryInfo entry{};
    if (!FindArticleEntry(contents, b, &entry)) continue;
    const uint32_t bytes = entry.length + kContentsEntryHeader + 1;
    if (size + bytes + kContentsEndMarker > kMaxContentsText) break;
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
  }
  if (out) std::memset(out + size, 0, kContentsEndMarker);
  return size;
}

}  // namespace

void AddBookmark() {
  const uint32_t count = LiveBookmarkCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (g_app.bookmarks[i] == g_app.currentArticle) return;
  }
  // A full list cannot count one more.
  if (count >= 0xFFFF) return;
  auto* list = static_cast<uint16_t*>(plat::MemAlloc((count + 2) * sizeof(uint16_t)));
  if (!list) return;
  if (count) std::memcpy(list, g_app.bookmarks, count * sizeof(uint16_t));
  list[count] = g_app.currentArticle;
  list[count + 1] = 0;
  plat::MemFree(g_app.bookmarks);
  g_app.bookmarks = list;
  g_app.bookmarkCount = static_cast<uint16_t>(count + 1);
}

void RemoveBookmark() {
  if (!g_app.bookmarks) return;
  const uint32_t count = LiveBookmarkCount();
  uint32_t kept = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (g_app.bookmarks[i] != g_app.currentArticle) g_app.bookmarks[kept++] = g_app.bookmarks[i];
  }
  g_app.bookmarks[kept] = 0;
  g_app.bookmarkCount = static_cast<uint16_t>(kept);
}

void ToggleBookmark(int bookmarked) {
  if (!bookmarked) {
    AddBookmark();
    return;
  }
  if (!(g_app.bookmarkFlags & BookmarkNoPrompt)) {
    const int32_t answer = plat::ShowMessageBox(g_app.mainWindow, kRemoveBookmarkQuestion,
                                                u"Bookmark", plat::MsgBoxYesNoCancel);
    // No keeps it; so does a box that went away unanswered, since nobody
    // agreed to lose the bookmark.
    if (answer == plat::MsgAnswerNo || answer == 0) return;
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
  const uint32_t size = WriteSection(contents, nullptr);
  auto* bytes = static_cast<uint8_t*>(plat::MemAlloc(size + kContentsEndMarker));
  if (!bytes) return {nullptr, 0};
  WriteSection(contents, bytes);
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
