// tovanel-bench, Find All's part: opening the list for the pattern ה (every
// fifth letter or so: about 5,350 hits) at 480 x 800, end to end (each
// article decoded and searched, the hits' places kept, the list made with
// the reader's fonts and its first page painted), against its floor in the
// same run: the bare search pass over the twelve decoded articles that
// finds the same hits and keeps nothing. The summary printed at exit gives
// the ratio of the two per repetition (its median and its range) and the
// opening's time against its budget of 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "bench/bench_common.h"
#include "content/article_text.h"
#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "search/hit_list.h"
#include "search/search_pattern.h"
#include "shell/state/app_globals.h"
#include "tools/pack/hebrew_encoder.h"

namespace {

using bench::CpuSeconds;
using bench::Fail;

constexpr int32_t kWidth = 480, kHeight = 800;
// The dialog's client: less the caption and the scroll bar.
constexpr int32_t kCaptionHeight = 24, kScrollBarWidth = 16;
constexpr int32_t kFontSize = 24;
constexpr int kRepetitions = 9;
constexpr double kBudgetNs = 5e6;

std::vector<double> g_openNs, g_floorNs;
int64_t g_openHits = -1, g_floorHits = -1;

std::vector<uint8_t> HePattern() {
  std::vector<uint8_t> pattern = EncodeParagraph("ה").bytes;
  pattern.push_back(0);
  return pattern;
}

plat::DeviceContext* ScreenDC() {
  static plat::DeviceContext* dc = plat::CreateSurfaceDC(plat::CreateSurface(kWidth, kHeight));
  if (!dc) Fail("no surface");
  return dc;
}

// The floor: each article decoded and walked hit by hit, as the list's
// collection walks it, counting only.
int64_t BarePass(const uint8_t* pattern) {
  int64_t hits = 0;
  for (int32_t n = 1; n <= kArticleCount; ++n) {
    TextBuffer text = LoadTextResource(n, nullptr);
    if (!text.bytes) Fail("article " + std::to_string(n) + " is missing");
    uint32_t start = 0;
    for (;;) {
      int32_t length = 0;
      const uint16_t last = SearchArticle(text, pattern, static_cast<uint16_t>(start), &length);
      if (last == 0) break;
      ++hits;
      const uint32_t first = last + 1u - static_cast<uint32_t>(length);
      ParagraphRecord r{};
      if (!ReadRecord(text.bytes, text.length + 2, text.resumeRecord, &r)) break;
      start = first == r.textOffset ? r.next : first - 1;
    }
    ReleaseText(&text);
  }
  return hits;
}

// One opening; the rows painted.
int32_t OpenList(const uint8_t* pattern, const FontChoice& font, int64_t* hitCount) {
  HitCollection hits{};
  if (!CollectHits(pattern, &hits)) Fail("out of memory collecting the hits");
  const plat::Rect rect{0, kCaptionHeight, kWidth - kScrollBarWidth, kHeight};
  HitList* list = CreateHitList(ScreenDC(), &rect, &font, &hits);
  if (!list) Fail("no list");
  const int32_t painted = PaintHitList(list);
  DestroyHitList(list);
  *hitCount = hits.count;
  ReleaseHits(&hits);
  return painted;
}

void BM_FindAllOpen(benchmark::State& state) {
  g_app.fontChoice = bench::FontChoiceOfSize(kFontSize);
  g_app.displayFlags = 0;
  const std::vector<uint8_t> pattern = HePattern();
  const FontChoice font = g_app.fontChoice;
  // The first opening warms the platform's faces and glyphs, and checks the work.
  int64_t hits = 0;
  if (OpenList(pattern.data(), font, &hits) <= 0) Fail("the list was not painted");
  const long blocks = plat::MemLiveBlocks();
  const double start = CpuSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(OpenList(pattern.data(), font, &hits));
  g_openNs.push_back((CpuSeconds() - start) * 1e9 / static_cast<double>(state.iterations()));
  if (plat::MemLiveBlocks() != blocks) Fail("opening the list leaks");
  g_openHits = hits;
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FindAllOpen)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

void BM_FindAllFloor(benchmark::State& state) {
  const std::vector<uint8_t> pattern = HePattern();
  int64_t hits = 0;
  const double start = CpuSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(hits = BarePass(pattern.data()));
  g_floorNs.push_back((CpuSeconds() - start) * 1e9 / static_cast<double>(state.iterations()));
  g_floorHits = hits;
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_FindAllFloor)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// The repetitions of each side, paired in order, and their ratios.
struct FindAllSummary {
  ~FindAllSummary() {
    const bench::PairedFigures f = bench::PairRepetitions(g_openNs, g_floorNs, kRepetitions);
    if (f.repetitions == 0) return;
    std::printf("\nFind All for ה at %dx%d (%s %d px): %lld hits, the bare pass %lld\n", kWidth,
                kHeight, bench::kFaceUtf8, kFontSize, static_cast<long long>(g_openHits),
                static_cast<long long>(g_floorHits));
    std::printf("  opening %.0f us, floor %.0f us (medians of %zu); opening/floor %.2fx "
                "(%.2f..%.2f); budget 5 ms: %s\n",
                f.figure / 1e3, f.peer / 1e3, f.repetitions, f.ratio, f.low, f.high,
                f.figure <= kBudgetNs ? "within" : "OVER");
  }
};
FindAllSummary g_findAllSummary;

}  // namespace
