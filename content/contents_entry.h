// The ids and style bits of a contents entry: what the contents text
// (contents/contents_text.h) holds and the packer writes.
#pragma once

#include <cstdint>

// Bits of an entry's id.
constexpr uint16_t ContentsArticle = 0x4000;  // links to the article numbered by the value
constexpr uint16_t ContentsSection = 0x8000;  // heads a section that opens and closes
constexpr uint16_t kContentsValueMask = 0x3FFF;

// A chapter of a book: both bits, the book's article number in the value's
// top four bits and the chapter's number (1..999) in its low ten. The packer
// writes a book's chapters right after the book, hidden and one level
// deeper, so that a reader of the older format, which knows only links and
// sections, never shows or opens them: it shows no hidden entry until a
// section above it opens (the books are links, never sections), it reveals
// only entries without the section bit, and its bookmarks copy an entry
// whose id is exactly an article link. The book itself stays a plain link.
constexpr uint16_t kContentsChapterBits = ContentsArticle | ContentsSection;
constexpr int kContentsChapterShift = 10;
constexpr uint16_t kContentsChapterMask = 0x3FF;
constexpr uint16_t kMaxContentsBook = kContentsValueMask >> kContentsChapterShift;

constexpr bool IsChapterId(uint16_t id) { return (id & kContentsChapterBits) == kContentsChapterBits; }
// A link to an article, not a chapter.
constexpr bool IsArticleLinkId(uint16_t id) { return (id & kContentsChapterBits) == ContentsArticle; }
// A section heading, not a chapter.
constexpr bool IsSectionId(uint16_t id) { return (id & kContentsChapterBits) == ContentsSection; }
constexpr uint16_t ChapterId(uint16_t book, uint16_t chapter) {
  return static_cast<uint16_t>(kContentsChapterBits | (book << kContentsChapterShift) | chapter);
}
constexpr uint16_t ChapterIdBook(uint16_t id) { return (id & kContentsValueMask) >> kContentsChapterShift; }
constexpr uint16_t ChapterIdNumber(uint16_t id) { return id & kContentsChapterMask; }

// Bits of an entry's style byte.
constexpr uint8_t ContentsOpen = 0x40;
constexpr uint8_t ContentsShown = 0x80;
constexpr uint8_t kContentsKeyMask = 0x1F;

// A chapter entry as the packer writes it: hidden, the books' font key, one
// level below its book.
constexpr uint8_t kChapterEntryStyle = 0x01;
