// tovanel-bench, the clipboard's part: Copy of the longest article, from the
// decoded text to the Rich Text document and the plain text placed on the
// program's clipboard, as the command does it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_common.h"
#include "clipboard/article_export.h"
#include "content/text_resource.h"
#include "platform/desktop/clipboard.h"
#include "shell/state/app_globals.h"
#include "view/fonts/article_view.h"

namespace {

using bench::Fail;

// The article with the most decoded bytes.
int32_t LongestArticle() {
  int32_t longest = 1;
  uint32_t most = 0;
  for (int32_t n = 1; n <= kArticleCount; ++n) {
    TextBuffer text = LoadTextResource(n, nullptr);
    if (!text.bytes) Fail("article " + std::to_string(n) + " is missing");
    if (text.length > most) {
      most = text.length;
      longest = n;
    }
    ReleaseText(&text);
  }
  return longest;
}

void BM_CopyLongestArticle(benchmark::State& state) {
  g_app.fontChoice = bench::FontChoiceOfSize(20);
  g_app.displayFlags = 0;
  const int32_t n = LongestArticle();
  ArticleView view{};
  view.text = LoadTextResource(n, nullptr);
  const uint32_t rtf = plat::ClipRegisterFormat(kRichTextFormatName);
  for (auto _ : state) ExportArticle(&view, CurrentTextMode(), ExportReplace);
  // The work was done: the document is there, and larger than the text.
  std::size_t documentBytes = 0;
  if (plat::ClipOpen(nullptr)) {
    if (plat::MemBlock* block = plat::ClipGet(rtf)) documentBytes = plat::BlockSize(block);
    plat::ClipClose();
  }
  if (documentBytes <= view.text.length) Fail("no Rich Text document was made");
  state.counters["article"] = n;
  state.counters["text_bytes"] = view.text.length;
  state.counters["rtf_bytes"] = static_cast<double>(documentBytes);
  state.SetLabel("Rich Text and plain text");
  ReleaseText(&view.text);
}
BENCHMARK(BM_CopyLongestArticle)->Unit(benchmark::kMicrosecond);

}  // namespace
