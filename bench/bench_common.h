// What the benchmark files share: stopping the run when the work under
// test fails, the clock that the table's CPU column reads, and the reader's
// font at a chosen size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>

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

inline FontChoice FontChoiceOfSize(int32_t size) {
  FontChoice choice{};
  std::char_traits<char16_t>::copy(choice.faceName, kFace, std::size(kFace) - 1);
  choice.size = size;
  choice.asciiBase = kAsciiBaseUnicode;
  return choice;
}

}  // namespace bench
