// What the benchmark files share: stopping the run when the work under
// test fails, and the reader's font at a chosen size.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

inline FontChoice FontChoiceOfSize(int32_t size) {
  FontChoice choice{};
  std::char_traits<char16_t>::copy(choice.faceName, kFace, std::size(kFace) - 1);
  choice.size = size;
  choice.asciiBase = kAsciiBaseUnicode;
  return choice;
}

}  // namespace bench
