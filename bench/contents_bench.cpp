// tovanel-bench, the contents' part: the work of opening the contents
// dialog on a screen of each size, from loading the carried contents to the
// first painted page, with bookmarks 3 and 1 heading it and article 5
// revealed. The list is made and destroyed in every iteration, as the
// dialog does; the platform's matching of faces and the font files are
// warm after the first one.
//
// The chapters' cost at 480 x 800: the opening with every book's chapters
// (Jonah open at its second chapter, which is selected) against the
// opening of the twelve-row list the contents were before chapters (the
// same text without its chapter entries, Jonah's book selected), in the
// same run. The summary printed at exit gives the ratio of the two per
// repetition (its median and its range) and the opening's time against its
// budget of 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "bench/bench_common.h"
#include "content/text_resource.h"
#include "contents/bookmarks.h"
#include "contents/contents_dialog.h"
#include "contents/contents_list.h"
#include "contents/outline.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"

namespace {

using bench::Fail;

constexpr int32_t kFontSize = 18;
constexpr int32_t kScrollBarWidth = 16;
constexpr int32_t kCaptionHeight = 24;
constexpr uint16_t kRevealed = 5;
constexpr uint16_t kChapter = 2;
constexpr int32_t kWidth = 480, kHeight = 800;
constexpr int kRepetitions = 9;
constexpr double kBudgetNs = 2e6;

FontChoice ContentsFontChoice() { return bench::FontChoiceOfSize(kFontSize); }

// What the reader holds before the dialog opens: its settings, the row
// icons and the bookmarks. Made once.
void PrepareReader() {
  static const bool ready = [] {
    g_app.fontChoice = ContentsFontChoice();
    g_app.displayFlags = 0;
    // As the settings load them: a picture the program lacks is drawn as nothing.
    for (int i = 0; i < kRowBitmapCount; ++i)
      g_app.rowBitmaps[i] = plat::LoadBitmapResource(static_cast<uint16_t>(kRowBitmapFirstId + i));
    static uint16_t bookmarks[] = {3, 1, 0};
    g_app.bookmarks = bookmarks;
    g_app.bookmarkCount = 2;
    return true;
  }();
  (void)ready;
}

// A surface of the screen's size per benchmark, kept for the process.
plat::DeviceContext* ScreenDC(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, plat::DeviceContext*> dcs;
  plat::DeviceContext*& dc = dcs[{width, height}];
  if (!dc) dc = plat::CreateSurfaceDC(plat::CreateSurface(width, height));
  if (!dc) Fail("no surface");
  return dc;
}

// The carried contents without their chapter entries: the twelve rows
// the contents were before chapters.
ContentsText BooksOnly(const TextBuffer& loaded) {
  const ContentsText carried{loaded.bytes, loaded.length};
  std::vector<uint8_t> kept;
  ContentsEntryInfo entry{};
  uint32_t offset = 0;
  for (; ReadContentsEntry(carried, offset, &entry); offset = entry.next) {
    if (!IsChapterId(entry.id)) kept.insert(kept.end(), loaded.bytes + offset, loaded.bytes + entry.next);
  }
  kept.insert(kept.end(), kContentsEndMarker, 0);
  auto* bytes = static_cast<uint8_t*>(plat::MemAlloc(kept.size()));
  if (!bytes) Fail("out of memory");
  std::memcpy(bytes, kept.data(), kept.size());
  return {bytes, static_cast<uint32_t>(kept.size())};
}

enum class Opening { Revealed, TwelveRows, Chapters };

// One opening; the list's painted rows, or -1 when a step failed.
int32_t OpenContents(plat::DeviceContext* dc, const plat::Rect& rect, const FontChoice& font,
                     Opening opening = Opening::Revealed) {
  TextBuffer loaded = LoadTextResource(ContentsResourceNumber, nullptr);
  ContentsText text{loaded.bytes, loaded.length};
  if (opening == Opening::TwelveRows) {
    text = BooksOnly(loaded);
    ReleaseText(&loaded);
  }
  ContentsText merged = MergeBookmarks(text);
  ContentsList* list = CreateContentsList(dc, &rect, &font, kContentsInitialRows);
  if (!list) return -1;
  int32_t painted = -1;
  if (LayoutContents(list, merged) == ContentsLaidOut) {
    // As the dialog opens, before chapters and with them.
    switch (opening) {
      case Opening::Revealed: RevealArticle(list, kRevealed); break;
      case Opening::TwelveRows:
        RevealArticle(list, kRevealed);
        SelectArticleEntry(list, kRevealed);
        break;
      case Opening::Chapters: ShowCurrentPlace(list, kRevealed, kChapter); break;
    }
    if (PaintContentsList(list, true) == 0) painted = list->paintedRows;
  }
  DestroyContentsList(list, true);
  return painted;
}

void BM_OpenContentsWarm(benchmark::State& state) {
  const auto width = static_cast<int32_t>(state.range(0));
  const auto height = static_cast<int32_t>(state.range(1));
  PrepareReader();
  plat::DeviceContext* dc = ScreenDC(width, height);
  const plat::Rect rect{0, 0, width - kScrollBarWidth, height - kCaptionHeight};
  const FontChoice font = ContentsFontChoice();
  // The first opening warms the platform's caches and the conversion
  // buffer, and checks the work.
  const int32_t painted = OpenContents(dc, rect, font);
  if (painted <= 0) Fail("the contents were not painted");
  const long blocks = plat::MemLiveBlocks();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OpenContents(dc, rect, font));
    benchmark::ClobberMemory();
  }
  if (plat::MemLiveBlocks() != blocks) Fail("opening the contents leaks");
  state.counters["rows_painted"] = painted;
}
BENCHMARK(BM_OpenContentsWarm)
    ->ArgNames({"w", "h"})
    ->Args({240, 320})
    ->Args({480, 800})
    ->Unit(benchmark::kMicrosecond);

// The two openings at 480 x 800, each repetition's CPU time per opening.
std::vector<double> g_twelveRowsNs, g_chaptersNs;
int32_t g_twelveRowsShown = -1, g_chaptersShown = -1;

void TimeOpening(benchmark::State& state, Opening opening, std::vector<double>* ns, int32_t* shown) {
  PrepareReader();
  plat::DeviceContext* dc = ScreenDC(kWidth, kHeight);
  const plat::Rect rect{0, 0, kWidth - kScrollBarWidth, kHeight - kCaptionHeight};
  const FontChoice font = ContentsFontChoice();
  const int32_t painted = OpenContents(dc, rect, font, opening);
  if (painted <= 0) Fail("the contents were not painted");
  const long blocks = plat::MemLiveBlocks();
  const double start = bench::CpuSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(OpenContents(dc, rect, font, opening));
    benchmark::ClobberMemory();
  }
  ns->push_back((bench::CpuSeconds() - start) * 1e9 / static_cast<double>(state.iterations()));
  if (plat::MemLiveBlocks() != blocks) Fail("opening the contents leaks");
  *shown = painted;
  state.counters["rows_painted"] = painted;
}

void BM_OpenContentsTwelveRows(benchmark::State& state) {
  TimeOpening(state, Opening::TwelveRows, &g_twelveRowsNs, &g_twelveRowsShown);
}
BENCHMARK(BM_OpenContentsTwelveRows)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

void BM_OpenContentsChapters(benchmark::State& state) {
  TimeOpening(state, Opening::Chapters, &g_chaptersNs, &g_chaptersShown);
}
BENCHMARK(BM_OpenContentsChapters)->Repetitions(kRepetitions)->Unit(benchmark::kMicrosecond);

// The repetitions of each side, paired in order, and their ratios.
struct ChaptersSummary {
  ~ChaptersSummary() {
    const bench::PairedFigures f = bench::PairRepetitions(g_chaptersNs, g_twelveRowsNs, kRepetitions);
    if (f.repetitions == 0) return;
    std::printf("\nChoose Section at %dx%d (%s %d px): with chapters %d rows painted, the twelve-row list %d\n",
                kWidth, kHeight, bench::kFaceUtf8, kFontSize, g_chaptersShown, g_twelveRowsShown);
    std::printf("  with chapters %.0f us, twelve rows %.0f us (medians of %zu); chapters/twelve rows %.2fx "
                "(%.2f..%.2f); budget 2 ms: %s\n",
                f.figure / 1e3, f.peer / 1e3, f.repetitions, f.ratio, f.low, f.high,
                f.figure <= kBudgetNs ? "within" : "OVER");
  }
};
ChaptersSummary g_chaptersSummary;

}  // namespace
