// Searches arbitrary bytes as a decoded article for patterns drawn from the
// input: runs of its own bytes (so that real texts give real hits) with
// stars, question marks and stray bytes mixed in. The text lives in an
// exactly-sized heap copy (its bytes and the decoder's two zeros), so ASan
// reports any read outside it; every hit must lie inside one record's text,
// and a hit of a plain pattern must carry the pattern's keys.
// Seeds are the decoded shipped texts (made at test time by tovanel-fuzz-seeds).
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "content/article_text.h"
#include "content/text_resource.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// splitmix64: the input picks the patterns, the same input the same ones.
struct Rng {
  uint64_t state;
  uint32_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }
};

struct Span {
  uint32_t first, end, next;
};

int32_t MakePattern(Rng& rng, const uint8_t* text, const std::vector<Span>& spans, uint8_t* out) {
  const auto m = static_cast<int32_t>(1 + rng.Below(kSearchPatternMax));
  const Span* span = spans.empty() ? nullptr : &spans[rng.Below(static_cast<uint32_t>(spans.size()))];
  uint32_t at = span ? span->first + rng.Below(span->end - span->first + 1) : 0;
  const uint32_t wild = rng.Below(4);  // 0: none; otherwise about one in 2 + wild
  for (int32_t i = 0; i < m; ++i) {
    uint8_t b = span && at < span->end ? text[at++] : static_cast<uint8_t>(rng.Below(256));
    if (wild && rng.Below(2 + wild) == 0) b = rng.Below(2) ? '*' : '?';
    out[i] = b ? b : 'a';
  }
  out[m] = 0;
  return m;
}

bool Plain(const uint8_t* pattern, int32_t m) {
  for (int32_t i = 0; i < m; ++i) {
    const uint8_t k = SearchKey(pattern[i]);
    if (k == 0 || k == '*' || k == '?') return false;
  }
  return true;
}

void CheckHit(const uint8_t* text, const std::vector<Span>& spans, uint16_t at, int32_t length,
              const uint8_t* pattern, int32_t m, uint16_t* nextStart) {
  FUZZ_CHECK(length >= 1 && length <= at);
  const uint32_t first = at - static_cast<uint32_t>(length) + 1;
  const Span* owner = nullptr;
  for (const Span& s : spans)
    if (first >= s.first && at < s.end) owner = &s;
  FUZZ_CHECK(owner != nullptr);
  if (Plain(pattern, m)) {
    int32_t j = m;
    for (uint32_t p = at + 1; p-- > first;) {
      const uint8_t k = SearchKey(text[p]);
      if (k == 0) continue;
      FUZZ_CHECK(j > 0 && k == SearchKey(pattern[j - 1]));
      --j;
    }
    FUZZ_CHECK(j == 0);
  }
  // Go on below the hit, or in the next record when the hit began this one.
  *nextStart = static_cast<uint16_t>(first == owner->first ? owner->next : first - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Offsets are 16 bits wide, as in the view.
  if (size == 0 || size > 0xFFF0) return 0;
  const auto length = static_cast<uint32_t>(size);
  auto copy = std::make_unique<uint8_t[]>(size + 2);
  std::memcpy(copy.get(), data, size);
  copy[size] = copy[size + 1] = 0;
  const TextBuffer text{copy.get(), length};

  std::vector<Span> spans;
  ParagraphRecord r;
  for (uint32_t offset = 0; ReadRecord(text.bytes, length + 2, offset, &r); offset = r.next)
    spans.push_back({r.textOffset, r.textOffset + r.textLength, r.next});

  uint64_t seed = size;
  for (size_t i = 0; i < size; i += 1 + size / 64) seed = seed * 31 + data[i];
  Rng rng{seed};
  for (int round = 0; round < 4; ++round) {
    uint8_t pattern[kSearchStringBytes];
    const int32_t m = MakePattern(rng, text.bytes, spans, pattern);
    uint16_t start = round == 0 ? 0 : static_cast<uint16_t>(rng.Below(length + 4));
    for (int step = 0; step < 64; ++step) {
      int32_t hitLength = 0;
      const uint16_t at = SearchArticle(text, pattern, start, &hitLength);
      // Going on from the last hit's record finds what a walk from the
      // first record finds.
      const TextBuffer fresh{text.bytes, text.length};
      int32_t freshLength = 0;
      FUZZ_CHECK(SearchArticle(fresh, pattern, start, &freshLength) == at);
      FUZZ_CHECK(at == 0 || freshLength == hitLength);
      if (at == 0) break;
      uint16_t next = 0;
      CheckHit(text.bytes, spans, at, hitLength, pattern, m, &next);
      FUZZ_CHECK(next != start || next == 0);
      start = next;
    }
  }
  return 0;
}
