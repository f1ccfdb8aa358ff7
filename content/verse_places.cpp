#include "content/verse_places.h"

namespace {

// ArticleCode stores the 27 letters of the Unicode Hebrew block, final forms
// among them, in order from 97 (alef).
constexpr uint8_t kAlefCode = 97;
constexpr int kLetterCount = 27;
constexpr int16_t kLetterValues[kLetterCount] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,    // alef .. tet
    10, 20, 20, 30, 40, 40, 50, 50, 60,   // yod, final kaf, kaf, lamed, final mem, mem, final nun, nun, samekh
    70, 80, 80, 90, 90, 100, 200, 300, 400};  // ayin, final pe, pe, final tsadi, tsadi, qof, resh, shin, tav

// The word at the reading end of a record's text (its lowest bytes, up to the
// first space) and at its reading start (after the last space).
TextSpan ReadingLastWord(const uint8_t* text, const ParagraphRecord& r) {
  const uint8_t* start = text + r.textOffset;
  uint32_t n = 0;
  while (n < r.textLength && start[n] != ' ') ++n;
  return {start, n};
}

TextSpan ReadingFirstWord(const uint8_t* text, const ParagraphRecord& r) {
  const uint8_t* start = text + r.textOffset;
  uint32_t first = r.textLength;
  while (first > 0 && start[first - 1] != ' ') --first;
  return {start + first, r.textLength - first};
}

}  // namespace

bool IsChapterHeading(const ParagraphRecord& record) {
  const uint8_t s = record.style;
  return (s & StyleAlignMask) == StyleAlignCentre && (s & StyleBold) && !(s & StyleLarge) &&
         !StyleSeparator(s);
}

bool IsVerseRecord(const ParagraphRecord& record) {
  return (record.style & StyleRightToLeft) && MetricsHangingFactor(record.metrics) > 0 &&
         !StyleSeparator(record.style);
}

int32_t HebrewLetterValue(int32_t letter) {
  return letter >= 0 && letter < kLetterCount ? kLetterValues[letter] : 0;
}

int32_t HebrewNumeralValue(const uint8_t* display, uint32_t length) {
  int32_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    const int k = display[i] - kAlefCode;
    if (k < 0 || k >= kLetterCount) return 0;
    value += kLetterValues[k];
  }
  return value;
}

bool FindVersePlace(const uint8_t* text, uint32_t size, uint32_t offset, VersePlace* place,
                    VerseWalk* walk) {
  VerseWalk w{};
  if (walk && walk->record <= offset) w = *walk;
  ParagraphRecord r{};
  for (; ReadRecord(text, size, w.record, &r); w.record = r.next) {
    if (offset < r.next) break;
    if (IsChapterHeading(r)) {
      w.chapterNumeral = ReadingLastWord(text, r);
      w.chapter = HebrewNumeralValue(w.chapterNumeral.text, w.chapterNumeral.length);
    }
  }
  // Past the last record, or on the end marker: no record holds it.
  if (!ReadRecord(text, size, w.record, &r) || offset >= r.next) return false;
  VersePlace p{};
  p.record = r;
  if (IsChapterHeading(r)) {
    p.chapterNumeral = ReadingLastWord(text, r);
    p.chapter = HebrewNumeralValue(p.chapterNumeral.text, p.chapterNumeral.length);
  } else {
    p.chapter = w.chapter;
    p.chapterNumeral = w.chapterNumeral;
    if (IsVerseRecord(r)) {
      p.verseNumeral = ReadingFirstWord(text, r);
      p.verse = HebrewNumeralValue(p.verseNumeral.text, p.verseNumeral.length);
      if (p.verse == 0) p.verseNumeral = {nullptr, 0};
    }
  }
  if (p.chapter == 0) p.chapterNumeral = {nullptr, 0};
  *place = p;
  if (walk) *walk = w;
  return true;
}

bool FindChapterHeading(const uint8_t* text, uint32_t size, int32_t chapter, ParagraphRecord* heading) {
  if (chapter <= 0) return false;
  ParagraphRecord r{};
  for (uint32_t offset = 0; ReadRecord(text, size, offset, &r); offset = r.next) {
    if (!IsChapterHeading(r)) continue;
    const TextSpan numeral = ReadingLastWord(text, r);
    if (HebrewNumeralValue(numeral.text, numeral.length) != chapter) continue;
    *heading = r;
    return true;
  }
  return false;
}

bool FindVerse(const uint8_t* text, uint32_t size, int32_t chapter, int32_t verse, ParagraphRecord* found) {
  ParagraphRecord heading{};
  if (verse <= 0 || !FindChapterHeading(text, size, chapter, &heading)) return false;
  ParagraphRecord r{};
  for (uint32_t offset = heading.next; ReadRecord(text, size, offset, &r); offset = r.next) {
    if (IsChapterHeading(r)) return false;  // the chapter ended
    if (!IsVerseRecord(r)) continue;
    const TextSpan numeral = ReadingFirstWord(text, r);
    if (HebrewNumeralValue(numeral.text, numeral.length) != verse) continue;
    *found = r;
    return true;
  }
  return false;
}

uint32_t RecordReadingStart(const ParagraphRecord& record) {
  if (record.textLength == 0 || !(record.style & StyleRightToLeft)) return record.textOffset;
  return record.textOffset + record.textLength - 1;
}
