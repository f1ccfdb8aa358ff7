// How article code becomes text: where the user's font keeps its Hebrew
// letters and whether converted runs are reversed. The conversion, the
// drawing, the matcher and the export take it as a parameter; the shell
// fills it from the user's settings (CurrentTextMode).
#pragma once

#include <cstdint>

// Character bases of a font (where it has its Hebrew letters).
constexpr int32_t kAsciiBaseUnicode = 1488;   // 0x5D0: Hebrew at the Unicode positions
constexpr int32_t kAsciiBaseCodePage = 224;   // Windows-1255 layout
constexpr int32_t kAsciiBaseLatin = 97;       // code-page layout, typed with a..{

struct TextMode {
  int32_t asciiBase;  // kAsciiBaseUnicode, kAsciiBaseCodePage or kAsciiBaseLatin
  bool reverse;       // Reverse: converted runs are reversed (not with kAsciiBaseLatin)
};
