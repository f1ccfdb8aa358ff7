#include "search/search_pattern.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/base/presentation_forms.h"
#include "shell/state/out_of_memory.h"
#include "view/fonts/article_view.h"
#include "view/fonts/font_cache.h"
#include "view/layout/layout.h"
#include "view/layout/paint.h"

namespace {

constexpr uint8_t kStarKey = '*';
constexpr uint8_t kAnyKey = '?';
constexpr int32_t kHebrewLetters = 27;


// What no article holds: refused in the box, dropped from a pattern, never
// taken for a letter by its low byte.
constexpr int32_t kRefused = -1;

// Printable ASCII that is neither a letter of the Latin-typed base nor one
// of the letter codes 65..90 (the forms with dagesh): the punctuation, the
// digits and the wildcards the text and the matcher know by their bytes.
bool IsPlainPunctuation(char16_t u) { return (u >= 0x20 && u <= 0x40) || (u >= 0x5B && u <= 0x60); }

// The pattern byte of one typed unit, 0 when it is dropped, or kRefused. A
// letter comes from the font's base (as the on-screen keyboard types it)
// or, in every mode, from the Unicode Hebrew block (as a desktop keyboard
// or a paste gives it); a presentation form stands for its letter; maqaf,
// sof pasuq, geresh and gershayim are the punctuation the text stores.
int32_t PatternByte(char16_t u, int32_t base) {
  if (const plat::HebrewDecomposition* form = plat::FindPresentationForm(u)) u = form->units[0];
  if (u >= base && u < base + kHebrewLetters) return u - base + kFirstLetterCode;
  if (u >= kAsciiBaseUnicode && u < kAsciiBaseUnicode + kHebrewLetters)
    return u - kAsciiBaseUnicode + kFirstLetterCode;
  // The matcher skips the marks in the text: a pattern drops them.
  if (plat::IsHebrewMark(u)) return 0;
  switch (u) {
    case kMaqaf: return kMaqafCode;
    case kSofPasuq: return kSofPasuqCode;
    case 0x05F3: return '\'';  // geresh
    case 0x05F4: return '"';   // gershayim
    default: return IsPlainPunctuation(u) ? u : kRefused;
  }
}
// Spans are read a window at a time, so that a search stops walking the
// article at its hit.
constexpr uint32_t kSpanWindow = 1;

// A record's text: its first byte and its terminating 0, and where the
// record itself starts.
struct RecordSpan {
  uint32_t record;
  uint32_t first;
  uint32_t end;
};

// Every byte's key, and for each key the bytes that have it, so that the
// search for a pattern's last key can test sixteen text bytes at once.
constexpr int kMaxForms = 6;
struct KeyTable {
  uint8_t keys[256];
  uint8_t formCount[256];  // 0 when a key has more forms than kMaxForms
  uint8_t forms[256][kMaxForms];
};

KeyTable MakeKeyTable() {
  KeyTable t{};
  for (int b = 0; b < 256; ++b) {
    const bool mapped = b >= kFirstMappedCode && b <= kLastMappedCode;
    t.keys[b] = mapped ? CodePageMap[b - kFirstMappedCode] : static_cast<uint8_t>(b);
  }
  for (int b = 0; b < 256; ++b) {
    const uint8_t key = t.keys[b];
    if (t.formCount[key] < kMaxForms) t.forms[key][t.formCount[key]] = static_cast<uint8_t>(b);
    // Past the limit the count stays above it and is cleared below.
    if (t.formCount[key] <= kMaxForms) ++t.formCount[key];
  }
  for (uint8_t& n : t.formCount)
    if (n > kMaxForms) n = 0;
  return t;
}

// The matcher looks a key up for every byte it passes.
const KeyTable& Keys() {
  static const KeyTable table = MakeKeyTable();
  return table;
}

bool IsStar(uint8_t byte) { return SearchKey(byte) == kStarKey; }

// The highest position at or below s whose byte can end a match of a
// pattern whose last key is `last` (any byte not ignored for '?'), or -1.
// Most bytes are not candidates, so this loop is the matcher's time.
ptrdiff_t NextCandidate(const KeyTable& table, const uint8_t* begin, ptrdiff_t s, uint8_t last) {
  const uint8_t* keys = table.keys;
  if (last == kAnyKey) {
    while (s >= 0 && keys[begin[s]] == 0) --s;
    return s;
  }
#if defined(__SSE2__)
  if (const int n = table.formCount[last]; n > 0 && s >= 15) {
    __m128i forms[kMaxForms];
    for (int i = 0; i < n; ++i) forms[i] = _mm_set1_epi8(static_cast<char>(table.forms[last][i]));
    for (; s >= 15; s -= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + s - 15));
      __m128i found = _mm_cmpeq_epi8(bytes, forms[0]);
      for (int i = 1; i < n; ++i) found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, forms[i]));
      if (const auto mask = static_cast<uint32_t>(_mm_movemask_epi8(found)))
        return s - 15 + (31 - __builtin_clz(mask));
    }
  }
#endif
  for (; s >= 3; s -= 4) {
    if (keys[begin[s]] == last) return s;
    if (keys[begin[s - 1]] == last) return s - 1;
    if (keys[begin[s - 2]] == last) return s - 2;
    if (keys[begin[s - 3]] == last) return s - 3;
  }
  while (s >= 0 && keys[begin[s]] != last) --s;
  return s;
}

}  // namespace

uint8_t SearchKey(uint8_t byte) { return Keys().keys[byte]; }

char16_t SearchBoxUnit(char16_t unit, const TextMode& mode) {
  const int32_t byte = PatternByte(unit, mode.asciiBase);
  if (byte == kRefused) return kRefusedUnit;
  if (byte >= kFirstLetterCode && byte <= kLastLetterCode)
    return static_cast<char16_t>(byte - kFirstLetterCode + mode.asciiBase);
  return static_cast<char16_t>(byte);
}

void SetSearchPattern(const char16_t* typed, const TextMode& mode, uint8_t* pattern) {
  int32_t n = 0;
  for (int32_t i = 0; typed && typed[i] != 0 && n < kSearchPatternMax; ++i) {
    const int32_t byte = PatternByte(typed[i], mode.asciiBase);
    // A run of spaces becomes its last space.
    if (byte <= 0 || (byte == ' ' && typed[i + 1] == u' ')) continue;
    pattern[n++] = static_cast<uint8_t>(byte);
  }
  pattern[n] = 0;
}

const uint8_t* MatchBackward(const uint8_t* begin, const uint8_t* pattern, int32_t patternLength,
                             const uint8_t* from, int32_t* lengthOut) {
  // A star at either end stands for any run, the empty one too, so it
  // changes nothing about what the rest matches.
  int32_t m = patternLength;
  while (m > 0 && IsStar(pattern[m - 1])) --m;
  while (m > 0 && IsStar(pattern[0])) {
    ++pattern;
    --m;
  }
  if (m <= 0 || !begin || !from || from < begin) return nullptr;

  // Indices from `begin`, so that nothing points before the text.
  const KeyTable& table = Keys();
  const uint8_t* keys = table.keys;
  const uint8_t last = keys[pattern[m - 1]];
  for (ptrdiff_t s = NextCandidate(table, begin, from - begin, last); s >= 0;
       s = NextCandidate(table, begin, s - 1, last)) {
    ptrdiff_t t = s - 1;
    int32_t j = m - 2;
    while (j >= 0 && t >= 0) {
      const uint8_t k = keys[begin[t]];
      if (k == 0) {
        --t;
        continue;
      }
      const uint8_t q = keys[pattern[j]];
      if (q == kStarKey) {
        // The nearest match of what comes before the star closes the run:
        // when there is none below this candidate, there is none below any.
        int32_t subLength = 0;
        const uint8_t* e = MatchBackward(begin, pattern, j, begin + t, &subLength);
        if (!e) return nullptr;
        if (lengthOut) *lengthOut = static_cast<int32_t>(s - (e - begin)) + subLength;
        return begin + s;
      }
      if (q != kAnyKey && q != k) break;
      --j;
      --t;
    }
    if (j >= 0) continue;
    // The points stored before the first letter belong to the match.
    while (t >= 0 && keys[begin[t]] == 0) --t;
    if (lengthOut) *lengthOut = static_cast<int32_t>(s - t);
    return begin + s;
  }
  return nullptr;
}

uint16_t SearchArticle(const TextBuffer& text, const uint8_t* pattern, uint16_t startOffset,
                       int32_t* lengthOut) {
  int32_t m = 0;
  while (pattern && m < kSearchPatternMax && pattern[m] != 0) ++m;
  if (!text.bytes || m == 0) return 0;

  auto* spans = static_cast<RecordSpan*>(AllocOrAbort(kSpanWindow * sizeof(RecordSpan)));
  if (!spans) return 0;
  // The decoder leaves two zero bytes after the text: every record ends
  // inside the buffer.
  const uint32_t size = text.length + 2;
  const uint32_t pos = startOffset;
  // Searching on below a hit starts at the hit's record, not at the first:
  // finding every hit of an article would otherwise walk it once per hit.
  const uint32_t resume = text.resumeRecord;
  uint32_t offset = resume != 0 && resume <= pos && resume < size && text.bytes[resume - 1] == 0
                        ? resume
                        : 0;
  bool more = true;
  const uint8_t* hit = nullptr;
  uint32_t hitRecord = 0;
  while (more && !hit) {
    // The next window of records that do not lie wholly before pos.
    uint32_t n = 0;
    ParagraphRecord r;
    while (n < kSpanWindow && (more = ReadRecord(text.bytes, size, offset, &r))) {
      offset = r.next;
      const RecordSpan span{r.offset, r.textOffset, r.textOffset + r.textLength};
      if (pos <= span.end && span.end != span.first) spans[n++] = span;
    }
    for (uint32_t i = 0; i < n && !hit; ++i) {
      const RecordSpan& span = spans[i];
      // The terminator itself is never part of a match.
      const uint32_t from = pos >= span.first && pos < span.end ? pos : span.end - 1;
      hit = MatchBackward(text.bytes + span.first, pattern, m, text.bytes + from, lengthOut);
      hitRecord = span.record;
    }
  }
  plat::MemFree(spans);
  if (!hit) return 0;
  text.resumeRecord = hitRecord;
  return static_cast<uint16_t>(hit - text.bytes);
}

uint16_t SearchStartOffset(ArticleView* view) {
  if (!view || !view->lines) return 0;
  // The first line drawn at topLine, as the page is painted: past an
  // empty line after a record comes the next record's line.
  uint32_t topLine = view->topLine;
  if (topLine > view->visualLineCount) topLine = view->lastPageStart;
  const LineRecord* line = FirstLineFrom(view, topLine);
  if (line->style == 0) return 0;

  // A hit that has left the page is not where the user reads: the page is.
  const bool noHit = view->hitStart == 0 && view->hitEnd == 0;
  if (noHit || view->hitEnd <= view->hitStart || !PageHolds(view, view->hitStart, view->hitEnd - 1u))
    return static_cast<uint16_t>(line->textOffset + line->length - 1);
  // Below the hit, so that the next one never starts inside it. A hit that
  // opens its record's text has nothing of its record below it: the byte
  // before it is the record's header, from which the record would be
  // searched whole again and the same hit found. Go on at the next record.
  ParagraphRecord r{};
  const uint32_t size = view->text.length;
  for (uint32_t offset = 0; view->text.bytes && ReadRecord(view->text.bytes, size, offset, &r);
       offset = r.next) {
    if (r.textOffset == view->hitStart) return static_cast<uint16_t>(r.next);
    if (r.textOffset > view->hitStart) break;
  }
  return static_cast<uint16_t>(view->hitStart - 1);
}
