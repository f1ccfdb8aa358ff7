// Finding the typed pattern in an article: the pattern as ArticleCode bytes,
// the matcher that compares collation keys with `?` and `*`, and where a
// search starts and goes on from the view's page and its current hit.
//
// Texts are in display order and so is the pattern: the matcher walks a
// record's text from high offsets to low, which is reading order for the
// right-to-left records.
#pragma once

#include <cstdint>

#include "codec/mapping/text_mode.h"
#include "content/text_resource.h"

struct ArticleView;

// The longest pattern, in bytes, before its terminating 0.
constexpr int32_t kSearchPatternMax = 33;

// The byte the matcher compares: 0 for bytes it skips (the vowel points and
// 0), the Windows-1255 letter shared by every form of a letter, and the byte
// itself for punctuation and anything outside the article code. `*` is 42
// and `?` 63.
uint8_t SearchKey(uint8_t byte);

// Stores the typed units in `pattern` (kSearchPatternMax + 1 bytes) as
// ArticleCode bytes: the 27 Hebrew letters from `mode`'s asciiBase, and in
// every mode from the Unicode Hebrew block, become 97..123; a presentation
// form is its letter; vowel points, dagesh, the dots, rafe and cantillation
// are dropped; maqaf, sof pasuq, geresh and gershayim become - : ' and ";
// printable ASCII outside the letters keeps its byte; what no article holds
// (a Latin letter outside the Latin-typed base, say) is dropped, never taken
// for a letter. A run of spaces keeps only its last one. At most
// kSearchPatternMax bytes; always terminated.
void SetSearchPattern(const char16_t* typed, const TextMode& mode, uint8_t* pattern);

// What the search box takes for one typed or pasted unit: the unit it shows
// (a letter as `mode`'s font has it, the punctuation the text stores), 0 for
// a mark the search ignores, or kRefusedUnit for what no article holds.
constexpr char16_t kRefusedUnit = 0xFFFF;
char16_t SearchBoxUnit(char16_t unit, const TextMode& mode);

// Looks for the pattern's `patternLength` bytes in begin..from, trying the
// match that ends at `from` first and going down. Returns the match's last
// byte with its length (back to its first byte, with the vowel points stored
// before it) in *lengthOut, or null. `?` stands for one byte that is not
// skipped, `*` for the shortest run between its neighbours; at either end of
// the pattern `*` matches any run, the empty one too. A pattern of only
// stars finds nothing.
const uint8_t* MatchBackward(const uint8_t* begin, const uint8_t* pattern, int32_t patternLength,
                             const uint8_t* from, int32_t* lengthOut);

// Searches `text` for the zero-terminated `pattern` (at most
// kSearchPatternMax bytes count) from `startOffset`: the rest of the record
// holding it (down to the record's first text byte), then each later record
// from its last text byte. A match never runs across records. The offset of
// the match's last byte (its length in *lengthOut), or 0 when nothing is
// found or memory runs out.
uint16_t SearchArticle(const TextBuffer& text, const uint8_t* pattern, uint16_t startOffset,
                       int32_t* lengthOut);

// Where the next search in `view` starts: just below the current hit while
// any of it is on the page on screen (at the next record when the hit opens
// its record's text); otherwise, and without a hit, at the last byte of the
// page's first line. 0 without a view or lines.
uint16_t SearchStartOffset(ArticleView* view);
