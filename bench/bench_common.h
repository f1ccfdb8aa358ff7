// What the benchmark files share: stopping the run when the work under
// test fails, the clock that the table's CPU column reads, and the reader's
// font at a chosen size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "shell/state/app_globals.h"

namespace bench {

// Every figure is taken on this face.
constexpr char16_t kFace[] = u"Frank Ruehl CLM";
constexpr char kFaceUtf8[] = "Frank Ruehl CLM";

[[noreturn]] inline void Fail(const std::string& message) {
  std::fprintf(stderr, "tovanel-bench: %s\n", message.c_str());
  std::exit(EXIT_FAILURE);
}

// The process's CPU time.
inline double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A figure against its peer, repetition by repetition: the medians of
// each, and the median and range of their ratios.
struct PairedFigures {
  std::size_t repetitions;
  double figure, peer;    // medians
  double ratio, low, high;
};

// The library runs a benchmark a few times to choose its iterations before
// the repetitions: only the last `repetitions` of each side are paired.
// repetitions == 0 when either side has none.
inline PairedFigures PairRepetitions(std::vector<double> figure, std::vector<double> peer,
                                     std::size_t repetitions) {
  const std::size_t n = std::min({figure.size(), peer.size(), repetitions});
  if (n == 0) return {};
  figure.erase(figure.begin(), figure.end() - static_cast<std::ptrdiff_t>(n));
  peer.erase(peer.begin(), peer.end() - static_cast<std::ptrdiff_t>(n));
  std::vector<double> ratios;
  for (std::size_t i = 0; i < n; ++i) ratios.push_back(figure[i] / peer[i]);
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  return {n, Median(figure), Median(peer), Median(ratios), *low, *high};
}

inline FontChoice FontChoiceOfSize(int32_t size) {
  FontChoice choice{};
  std::char_traits<char16_t>::copy(choice.faceName, kFace, std::size(kFace) - 1);
  choice.size = size;
  choice.asciiBase = kAsciiBaseUnicode;
  return choice;
}

}  // namespace bench
