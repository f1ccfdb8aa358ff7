// Chapter and verse of a place in a decoded article. The texts head every
// chapter with a centred bold heading whose last word (in reading order) is
// the chapter's number in Hebrew letters, and open every verse with its
// number in Hebrew letters, hung in a column beside the verse. Numbers are
// read from those letters, so the place is what the reader sees on the page.
#pragma once

#include <cstdint>

#include "content/article_text.h"

// Where an offset lies: its record, and the chapter and verse that hold it.
struct VersePlace {
  int32_t chapter;           // 0 before the first chapter heading
  int32_t verse;             // 0 outside a verse (the title, a heading)
  TextSpan chapterNumeral;   // the heading's letters, display order; empty for chapter 0
  TextSpan verseNumeral;     // the verse's letters, display order; empty outside a verse
  ParagraphRecord record;    // the record holding the offset
};

// Where a walk over the records stands, so that places asked for in text
// order cost one walk between them: the record to read next and the
// chapter heading passed last. Zero-initialised for the article's start.
struct VerseWalk {
  uint32_t record;
  int32_t chapter;
  TextSpan chapterNumeral;
};

// The place of `offset` in `text` (`size` bytes, as ReadRecord takes it).
// With `walk`, the walk starts where it stood when that is not past
// `offset`, and is left at the record holding it. False when no record
// holds the offset (past the last record, or on the end marker).
bool FindVersePlace(const uint8_t* text, uint32_t size, uint32_t offset, VersePlace* place,
                    VerseWalk* walk = nullptr);

// The record heading chapter `chapter` in `text` (`size` bytes, as
// ReadRecord takes it), found by the heading's numeral. False when no
// heading has that number.
bool FindChapterHeading(const uint8_t* text, uint32_t size, int32_t chapter, ParagraphRecord* heading);
// The record of verse `verse` of chapter `chapter` (the first record after
// the chapter's heading that the verse's number opens); false when the
// chapter has no such verse.
bool FindVerse(const uint8_t* text, uint32_t size, int32_t chapter, int32_t verse, ParagraphRecord* found);
// The offset of the character a record's text is read from: its last stored
// byte, since the texts store right-to-left paragraphs in display order. A
// view that puts this offset on top shows the record's first line there.
uint32_t RecordReadingStart(const ParagraphRecord& record);

// The value of the Hebrew letter `letter` places after alef in the Unicode
// block, final forms counted as their letters (10, final kaf, is 20); 0
// outside 0..26.
int32_t HebrewLetterValue(int32_t letter);

// The value of a Hebrew numeral in ArticleCode letters, display order
// (בי is 12, וט 15); 0 when a byte is not a letter.
int32_t HebrewNumeralValue(const uint8_t* display, uint32_t length);

// Whether a record is a chapter heading or a verse, by its style and metrics.
bool IsChapterHeading(const ParagraphRecord& record);
bool IsVerseRecord(const ParagraphRecord& record);
