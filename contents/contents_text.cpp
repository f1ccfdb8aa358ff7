/*
 * Reads a contents text as a run of entries: a header holding a little-endian id, a style byte and
 * a level, then a zero-ended title. ReadContentsEntry decodes one entry and gives the next entry's
 * offset, and ContentsEntriesLength chains those calls.
 */
#include "contents/contents_text.h"

#include <algorithm>

#include "platform/base/bytes.h"
#include "platform/base/memory.h"

bool ReadContentsEntry(const ContentsText& text, uint32_t offset, ContentsEntryInfo* entry) {
  // Nothing past kMaxContentsText is read, even in a larger buffer.
  const uint32_t size = std::min(text.size, kMaxContentsText);
  if (!text.bytes || offset >= size || size - offset < kContentsEntryHeader) return false;
  const uint8_t* p = text.bytes + offset;
  // A style byte of 0 ends the entries.
  if (p[2] == 0) return false;
  entry->offset = offset;
  entry->id = plat::ReadLe16(p);
  entry->style = p[2];
  entry->level = p[3];
  entry->textOffset = offset + kContentsEntryHeader;
  uint32_t n = 0;
  while (entry->textOffset + n < size && text.bytes[entry->textOffset + n] != 0) ++n;
  entry->length = n;
  // A title that runs to the buffer's end ends the walk there.
  entry->next = std::min(entry->textOffset + n + 1, size);
  return true;
}

uint32_t ContentsEntriesLength(const ContentsText& text) {
  uint32_t offset = 0;
  ContentsEntryInfo entry{};
  while (ReadContentsEntry(text, offset, &entry)) offset = entry.next;
  // The offset where the walk stopped: the ending entry, or the end of the text.
  return offset;
}

void ReleaseContentsText(ContentsText* text) {
  if (!text) return;
  plat::MemFree(text->bytes);
  text->bytes = nullptr;
  text->size = 0;
}
