// Bookmarks: the Bookmark command's adding and removing of the current
// article, and the bookmark section that heads the contents.
#pragma once

#include <cstdint>

#include "contents/contents_text.h"

// The section's heading entry: a section, open and shown, titled "Bookmarks".
constexpr uint16_t kBookmarkSectionId = 0x8877;
constexpr uint8_t kBookmarkEntryStyle = 0x81;  // shown, key 1
constexpr uint8_t kBookmarkEntryLevel = 2;
constexpr uint32_t kBookmarkHeadingSize = 9;

extern const char16_t kRemoveBookmarkQuestion[];  // "Remove Bookmark?\n\nCancel - Don't ask again"

// Adds the current article unless it is listed already; no message when
// memory runs out (the bookmark is simply not added).
void AddBookmark();
// Drops every unit equal to the current article, in place.
void RemoveBookmark();
// The Bookmark command: adds, or removes after asking (unless told not to).
void ToggleBookmark(int bookmarked);

// The bookmark section joined in front of `contents` when there are
// bookmarks; `contents` itself otherwise (or when memory runs out).
ContentsText MergeBookmarks(ContentsText contents);
// The heading and one entry per bookmark that names an article of
// `contents`, as many as fit beside `contents` in one contents text, then
// the end marker; none when no bookmark names an article of `contents`, or
// when memory runs out.
ContentsText BuildBookmarkSection(ContentsText contents);
// The entries of both, then one end marker. Both inputs are released; when
// memory runs out (or the join would pass the size limit) `first` is
// released and `second` returned.
ContentsText JoinContentsTexts(ContentsText first, ContentsText second);
