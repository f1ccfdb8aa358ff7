#include "search/search_pattern.h"

#include <cstddef>

#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"
#include "view/fonts/article_view.h"

namespace {

constexpr uint8_t kStarKey = '*';
constexpr uint8_t kAnyKey = '?';
constexpr int32_t kHebrewLetters = 27;
// Spans are read a window at a time, so that a search stops walking the
// article at its hit.
constexpr uint32_t kSpanWindow = 4;

// A record's text: its first byte and its terminating 0.
struct RecordSpan {
  uint32_t first;
  uint32_t end;
};

struct KeyTable {
  uint8_t keys[256];
};

KeyTable MakeKeyTable() {
  KeyTable t{};
  for (int b = 0; b < 256; ++b) {
    const bool mapped = b >= kFirstMappedCode && b <= kLastMappedCode;
    t.keys[b] = mapped ? CodePageMap[b - kFirstMappedCode] : static_cast<uint8_t>(b);
  }
  return t;
}

// The matcher looks a key up for every byte it passes.
const KeyTable& Keys() {
  static const KeyTable table = MakeKeyTable();
  return table;
}

bool IsStar(uint8_t byte) { return SearchKey(byte) == kStarKey; }

}  // namespace

uint8_t SearchKey(uint8_t byte) { return Keys().keys[byte]; }

void SetSearchPattern(const char16_t* typed) {
  uint8_t* out = g_app.searchString;
  const int32_t base = g_app.fontChoice.asciiBase;
  int32_t n = 0;
  for (int32_t i = 0; typed && typed[i] != 0 && i < kSearchPatternMax; ++i) {
    const int32_t u = typed[i];
    const auto byte = static_cast<uint8_t>(u >= base && u < base + kHebrewLetters
                                               ? u - base + kFirstLetterCode
                                               : u & 0xFF);
    // A run of spaces becomes its last space.
    if (byte == ' ' && typed[i + 1] == u' ') continue;
    out[n++] = byte;
  }
  out[n] = 0;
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
  const uint8_t* keys = Keys().keys;
  const uint8_t last = keys[pattern[m - 1]];
  for (ptrdiff_t s = from - begin; s >= 0; --s) {
    const uint8_t key = keys[begin[s]];
    if (last == kAnyKey ? key == 0 : key != last) continue;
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

uint16_t SearchArticle(const TextBuffer& text, uint16_t startOffset, int32_t* lengthOut) {
  const uint8_t* pattern = g_app.searchString;
  int32_t m = 0;
  while (m < kSearchPatternMax && pattern[m] != 0) ++m;
  if (!text.bytes || m == 0) return 0;

  auto* spans = static_cast<RecordSpan*>(AllocOrAbort(kSpanWindow * sizeof(RecordSpan)));
  if (!spans) return 0;
  // The decoder leaves two zero bytes after the text: every record ends
  // inside the buffer.
  const uint32_t size = text.length + 2;
  const uint32_t pos = startOffset;
  uint32_t offset = 0;
  bool more = true;
  const uint8_t* hit = nullptr;
  while (more && !hit) {
    // The next window of records that do not lie wholly before pos.
    uint32_t n = 0;
    ParagraphRecord r;
    while (n < kSpanWindow && (more = ReadRecord(text.bytes, size, offset, &r))) {
      offset = r.next;
      const RecordSpan span{r.textOffset, r.textOffset + r.textLength};
      if (pos <= span.end && span.end != span.first) spans[n++] = span;
    }
    for (uint32_t i = 0; i < n && !hit; ++i) {
      const RecordSpan& span = spans[i];
      // The terminator itself is never part of a match.
      const uint32_t from = pos >= span.first && pos < span.end ? pos : span.end - 1;
      hit = MatchBackward(text.bytes + span.first, pattern, m, text.bytes + from, lengthOut);
    }
  }
  plat::MemFree(spans);
  return hit ? static_cast<uint16_t>(hit - text.bytes) : 0;
}

uint16_t SearchStartOffset() {
  const ArticleView* view = g_app.view;
  if (!view || !view->lines) return 0;
  // The first line drawn at topLine, as the page is painted: past an
  // empty line after a record comes the next record's line.
  uint32_t topLine = view->topLine;
  if (topLine > view->visualLineCount) topLine = view->lastPageStart;
  const LineRecord* line = view->lines;
  for (uint32_t v = 0; line->style != 0 && v < topLine; ++line)
    v += (line->style & StyleBlankAfter) ? 2 : 1;
  if (line->style == 0) return 0;

  const uint32_t a = line->textOffset;
  const uint32_t n = line->length;
  const bool noHit = view->hitStart == 0 && view->hitEnd == 0;
  const bool hitOnLine = view->hitEnd >= a && view->hitEnd <= a + n;
  if (noHit || (!hitOnLine && view->topLine < view->lastPageStart))
    return static_cast<uint16_t>(a + n - 1);
  if (view->hitStart == a) {
    const LineRecord* next = line + 1;
    return next->style != 0 ? static_cast<uint16_t>(next->textOffset + next->length) : 0;
  }
  // A hit that opens its record's text has nothing of its record below it:
  // the byte before it is the record's header, from which the record would
  // be searched whole again and the same hit found. Go on at the next record.
  ParagraphRecord r{};
  const uint32_t size = view->text.length;
  for (uint32_t offset = 0; view->text.bytes && ReadRecord(view->text.bytes, size, offset, &r);
       offset = r.next) {
    if (r.textOffset == view->hitStart) return static_cast<uint16_t>(r.next);
    if (r.textOffset > view->hitStart) break;
  }
  return static_cast<uint16_t>(view->hitStart - 1);
}
