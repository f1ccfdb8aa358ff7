// tovanel-bench, Go To's part: a place typed as "Zechariah 9:1" read and
// found (the box read, Zechariah decoded, its records walked to the verse),
// against its floor in the same run: decoding Zechariah alone, which any
// way of finding the verse must do. The summary printed at exit gives the
// ratio per repetition (its median and range) and the time against its
// budget of 1 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_common.h"
#include "content/text_resource.h"
#include "search/go_to.h"

namespace {

constexpr int kRepetitions = 9;
constexpr double kBudgetNs = 1e6;
constexpr char16_t kTyped[] = u"Zechariah 9:1";
constexpr uint16_t kZechariah = 11;

std::vector<double> g_goToNs, g_decodeNs;

void BM_GoToResolve(benchmark::State& state) {
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    PlaceReference ref{};
    uint16_t article = 0, offset = 0;
    if (!ReadGoToBox(kTyped, static_cast<int32_t>(std::size(kTyped) - 1), false, kAsciiBaseUnicode, &ref) ||
        !ResolvePlaceReference(ref, 1, &article, &offset) || article != kZechariah)
      bench::Fail("Zechariah 9:1 was not found");
    benchmark::DoNotOptimize(offset);
  }
  g_goToNs.push_back((bench::CpuSeconds() - start) * 1e9 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GoToResolve)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

void BM_GoToFloor(benchmark::State& state) {
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    TextBuffer text = LoadTextResource(kZechariah, nullptr);
    if (!text.bytes) bench::Fail("Zechariah is missing");
    benchmark::DoNotOptimize(text.bytes);
    ReleaseText(&text);
  }
  g_decodeNs.push_back((bench::CpuSeconds() - start) * 1e9 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_GoToFloor)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

struct GoToSummary {
  ~GoToSummary() {
    const bench::PairedFigures f = bench::PairRepetitions(g_goToNs, g_decodeNs, kRepetitions);
    if (f.repetitions == 0) return;
    std::printf("\nGo To \"Zechariah 9:1\": read and found %.1f us, decoding Zechariah alone %.1f us (medians of %zu);"
                " go to/decode %.2fx (%.2f..%.2f); budget 1 ms: %s\n",
                f.figure / 1e3, f.peer / 1e3, f.repetitions, f.ratio, f.low, f.high,
                f.figure <= kBudgetNs ? "within" : "OVER");
  }
};
GoToSummary g_goToSummary;

}  // namespace
