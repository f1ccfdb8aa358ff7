// tovanel-bench, the search's part: every hit of a pattern in the twelve
// articles, each article decoded from its resource first as a repeated
// search does, against ICU's collator-based string search (the "he"
// collator at primary strength, which also passes over the points) on the
// same articles as reading-order UTF-16, converted once before timing.
//
// Our pattern is in display order, as the texts are; ICU's is the same word
// in reading order. ICU has no wildcard: a star pattern is its first part,
// then the nearest second part after it in the same paragraph, which is
// what our star means. The summary printed at exit gives both match counts
// and the time ratio per pattern (fastest run against fastest run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "content/article_text.h"
#include "content/text_resource.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "tools/pack/hebrew_encoder.h"

#if TOVANEL_HAVE_ICU
#include <unicode/ucol.h>
#include <unicode/usearch.h>
#include <unicode/ustring.h>
#endif

namespace {

// Reading order; a star splits the pattern in two.
constexpr const char* kPatterns[] = {
    "אוטובוס",   // a word the books do not have
    "יהוה",      // a very common word
    "כה*יהוה",   // "thus ... the Lord", nearest pair in a verse
};
constexpr int kPatternCount = 3;
constexpr const char* kPatternNames[] = {"absent", "common", "star"};

struct Figures {
  int64_t oursMatches = -1, icuMatches = -1;
  double oursNs = 0, icuNs = 0;
};
Figures g_figures[kPatternCount];

using bench::CpuSeconds;
using bench::Fail;

// Each side runs several times; the summary compares the fastest runs,
// which the other programs on a shared machine disturb least.
constexpr int kRepetitions = 5;

void KeepFastest(double* ns, double run) {
  if (*ns == 0 || run < *ns) *ns = run;
}

std::vector<uint8_t> DisplayBytes(const char* reading) {
  EncodeResult r = EncodeParagraph(reading);
  if (!r.error.empty()) Fail(std::string("pattern ") + reading + ": " + r.error);
  return r.bytes;
}

// Every hit in one decoded article, each search going on below the last hit,
// or in the next record when the hit began its record.
int64_t CountHits(const TextBuffer& text, const uint8_t* pattern, std::vector<uint32_t>* firsts) {
  firsts->clear();
  ParagraphRecord r;
  for (uint32_t o = 0; ReadRecord(text.bytes, text.length + 2, o, &r); o = r.next)
    firsts->push_back(r.textOffset);
  int64_t hits = 0;
  uint16_t start = 0;
  for (;;) {
    int32_t length = 0;
    const uint16_t at = SearchArticle(text, pattern, start, &length);
    if (at == 0) return hits;
    ++hits;
    const uint32_t first = at - static_cast<uint32_t>(length) + 1;
    auto it = std::upper_bound(firsts->begin(), firsts->end(), first);
    if (it != firsts->begin() && *(it - 1) == first) {
      // The next record: its style byte, just past this record's end.
      start = it != firsts->end() ? static_cast<uint16_t>(*it - 2) : 0xFFFF;
    } else {
      start = static_cast<uint16_t>(first - 1);
    }
  }
}

void BM_SearchOurs(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  std::vector<uint8_t> pattern = DisplayBytes(kPatterns[p]);
  pattern.push_back(0);
  std::vector<uint32_t> firsts;
  int64_t matches = 0;
  const double start = CpuSeconds() * 1e9;
  for (auto _ : state) {
    matches = 0;
    for (int32_t n = 1; n <= kArticleCount; ++n) {
      TextBuffer text = LoadTextResource(n, nullptr);
      if (!text.bytes) Fail("article " + std::to_string(n) + " is missing");
      matches += CountHits(text, pattern.data(), &firsts);
      ReleaseText(&text);
    }
    benchmark::DoNotOptimize(matches);
  }
  g_figures[p].oursMatches = matches;
  KeepFastest(&g_figures[p].oursNs, (CpuSeconds() * 1e9 - start) / static_cast<double>(state.iterations()));
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_SearchOurs)
    ->DenseRange(0, kPatternCount - 1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

#if TOVANEL_HAVE_ICU

// An article as ICU sees it: its paragraphs in reading order, each ended
// by a line feed, and where each paragraph ends.
struct UnicodeArticle {
  std::u16string text;
  std::vector<int32_t> ends;
};

std::u16string Utf16(const std::string& utf8) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8(nullptr, 0, &n, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  std::u16string out(static_cast<size_t>(n), u'\0');
  status = U_ZERO_ERROR;
  u_strFromUTF8(out.data(), n + 1, &n, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) Fail("text cannot be converted to UTF-16");
  return out;
}

const std::vector<UnicodeArticle>& UnicodeArticles() {
  static std::vector<UnicodeArticle> articles;
  if (!articles.empty()) return articles;
  for (int32_t n = 1; n <= kArticleCount; ++n) {
    TextBuffer text = LoadTextResource(n, nullptr);
    if (!text.bytes) Fail("article " + std::to_string(n) + " is missing");
    UnicodeArticle a;
    ParagraphRecord r;
    for (uint32_t o = 0; ReadRecord(text.bytes, text.length + 2, o, &r); o = r.next) {
      a.text += Utf16(DecodeParagraph(text.bytes + r.textOffset, r.textLength));
      a.ends.push_back(static_cast<int32_t>(a.text.size()));
      a.text += u'\n';
    }
    ReleaseText(&text);
    articles.push_back(std::move(a));
  }
  return articles;
}

// The searchers keep pointers to their patterns, which live here.
struct IcuSearch {
  std::u16string patterns[2];
  UCollator* collator = nullptr;
  UStringSearch* parts[2] = {nullptr, nullptr};
  int partCount = 0;
};

// Searchers opened once, outside the timing: the peer is only timed on
// setting its text and searching.
void OpenIcu(const char* reading, const std::u16string& firstText, IcuSearch& s) {
  UErrorCode status = U_ZERO_ERROR;
  s.collator = ucol_open("he", &status);
  if (U_FAILURE(status)) Fail("ICU has no \"he\" collator");
  ucol_setStrength(s.collator, UCOL_PRIMARY);
  std::string pattern = reading;
  std::vector<std::string> parts;
  for (size_t star; (star = pattern.find('*')) != std::string::npos; pattern.erase(0, star + 1))
    parts.push_back(pattern.substr(0, star));
  parts.push_back(pattern);
  if (parts.size() > 2) Fail("one star at most");
  for (const std::string& part : parts) {
    const std::u16string& units = s.patterns[s.partCount] = Utf16(part);
    s.parts[s.partCount++] = usearch_openFromCollator(
        reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()),
        reinterpret_cast<const UChar*>(firstText.data()), static_cast<int32_t>(firstText.size()),
        s.collator, nullptr, &status);
    if (U_FAILURE(status)) Fail(std::string("ICU cannot search for ") + part);
  }
}

void CloseIcu(IcuSearch& s) {
  for (int i = 0; i < s.partCount; ++i) usearch_close(s.parts[i]);
  ucol_close(s.collator);
}

int64_t CountIcuHits(IcuSearch& s, const UnicodeArticle& article) {
  UErrorCode status = U_ZERO_ERROR;
  for (int i = 0; i < s.partCount; ++i)
    usearch_setText(s.parts[i], reinterpret_cast<const UChar*>(article.text.data()),
                    static_cast<int32_t>(article.text.size()), &status);
  int64_t hits = 0;
  int32_t pos = 0;
  for (;;) {
    int32_t at = usearch_following(s.parts[0], pos, &status);
    if (at == USEARCH_DONE || U_FAILURE(status)) return hits;
    int32_t end = at + usearch_getMatchedLength(s.parts[0]);
    const int32_t paragraphEnd =
        *std::lower_bound(article.ends.begin(), article.ends.end(), at);
    if (s.partCount == 2) {
      const int32_t second = usearch_following(s.parts[1], end, &status);
      const int32_t secondEnd =
          second == USEARCH_DONE ? 0 : second + usearch_getMatchedLength(s.parts[1]);
      if (second == USEARCH_DONE || secondEnd > paragraphEnd) {
        pos = paragraphEnd + 1;  // none after the first part: none in this paragraph
        continue;
      }
      end = secondEnd;
    }
    if (end <= paragraphEnd) ++hits;
    pos = end;
  }
}

void BM_SearchIcu(benchmark::State& state) {
  const int p = static_cast<int>(state.range(0));
  const std::vector<UnicodeArticle>& articles = UnicodeArticles();
  IcuSearch s;
  OpenIcu(kPatterns[p], articles[0].text, s);
  int64_t matches = 0;
  const double start = CpuSeconds() * 1e9;
  for (auto _ : state) {
    matches = 0;
    for (const UnicodeArticle& a : articles) matches += CountIcuHits(s, a);
    benchmark::DoNotOptimize(matches);
  }
  KeepFastest(&g_figures[p].icuNs, (CpuSeconds() * 1e9 - start) / static_cast<double>(state.iterations()));
  CloseIcu(s);
  g_figures[p].icuMatches = matches;
  state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_SearchIcu)
    ->DenseRange(0, kPatternCount - 1)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

#endif  // TOVANEL_HAVE_ICU

// Printed when the program ends: the counts of both sides and ICU's time
// over ours, per pattern.
struct SearchSummary {
  ~SearchSummary() {
    bool any = false;
    for (const Figures& f : g_figures) any = any || f.oursMatches >= 0;
    if (!any) return;
    std::printf("\nSearching the twelve articles (ours decodes each first; ICU \"he\" at primary "
                "strength)\n");
    for (int p = 0; p < kPatternCount; ++p) {
      const Figures& f = g_figures[p];
      std::printf("  %-6s %s: ours %lld matches", kPatternNames[p], kPatterns[p],
                  static_cast<long long>(f.oursMatches));
      if (f.oursNs > 0) std::printf(" in %.1f us", f.oursNs / 1e3);
      if (f.icuMatches >= 0) {
        std::printf(", ICU %lld matches", static_cast<long long>(f.icuMatches));
        if (f.icuNs > 0) std::printf(" in %.1f us", f.icuNs / 1e3);
      }
      if (f.oursNs > 0 && f.icuNs > 0) std::printf("; ICU/ours %.1fx", f.icuNs / f.oursNs);
      std::printf("\n");
    }
  }
};
SearchSummary g_searchSummary;

}  // namespace
