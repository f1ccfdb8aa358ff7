// The contents text: entries of an id, a style, a level and a zero-ended
// title in display order, ended by five zero bytes. The resource and the
// bookmark section both use it; every walk over it is bounded by the
// buffer's size, so a text without its end marker or a title without its
// zero cannot lead a reader outside the buffer.
#pragma once

#include <cstdint>

#include "content/contents_entry.h"

constexpr uint32_t kContentsEntryHeader = 4;  // id, style, level
constexpr uint32_t kContentsEndMarker = 5;
// Offsets into a contents text are 16-bit; bytes past this are never read.
constexpr uint32_t kMaxContentsText = 0xFFFF;

// A contents text and the number of its bytes that may be read. Owned
// texts come from the general allocator (plat::MemFree).
struct ContentsText {
  uint8_t* bytes;
  uint32_t size;
};

// One entry as found in a text.
struct ContentsEntryInfo {
  uint32_t offset;      // of the entry
  uint16_t id;
  uint8_t style;
  uint8_t level;
  uint32_t textOffset;  // of the title's first stored byte
  uint32_t length;      // title bytes before its zero (or the buffer's end)
  uint32_t next;        // offset of the following entry
};

// The entry at `offset`; false at the end marker, or when the buffer has no
// whole entry header there.
bool ReadContentsEntry(const ContentsText& text, uint32_t offset, ContentsEntryInfo* entry);

// Bytes of the entries before the end marker (or before the buffer ends).
uint32_t ContentsEntriesLength(const ContentsText& text);

void ReleaseContentsText(ContentsText* text);
