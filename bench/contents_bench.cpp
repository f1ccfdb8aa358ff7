// tovanel-bench, the contents' part: the work of opening the contents
// dialog on a screen of each size, from loading the carried contents to the
// first painted page, with bookmarks 3 and 1 heading it and article 5
// revealed. The list is made and destroyed in every iteration, as the
// dialog does; the platform's matching of faces and the font files are
// warm after the first one.
#include <benchmark/benchmark.h>

#include <map>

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

// One opening; the list's painted rows, or -1 when a step failed.
int32_t OpenContents(plat::DeviceContext* dc, const plat::Rect& rect, const FontChoice& font) {
  TextBuffer loaded = LoadTextResource(ContentsResourceNumber, nullptr);
  ContentsText merged = MergeBookmarks(ContentsText{loaded.bytes, loaded.length});
  ContentsList* list = CreateContentsList(dc, &rect, &font, kContentsInitialRows);
  if (!list) return -1;
  int32_t painted = -1;
  if (LayoutContents(list, merged) == ContentsLaidOut) {
    RevealArticle(list, kRevealed);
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

}  // namespace
