// tovanel-keyboard OUT.art [FACE]
// Draws the on-screen keyboard's picture with FACE (DejaVu Sans when not
// given) and writes it as an art file.
#include <cstdio>
#include <string>

#include "tools/common/files.h"
#include "tools/keyboard/keyboard_art.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tovanel-keyboard OUT.art [FACE]\n");
    return 2;
  }
  std::u16string face;
  for (const char* p = argc == 3 ? argv[2] : "DejaVu Sans"; *p; ++p) face += static_cast<char16_t>(*p);
  KeyboardPicture picture;
  if (!DrawKeyboard(face.c_str(), &picture)) {
    std::fprintf(stderr, "tovanel-keyboard: the face cannot be drawn with\n");
    return 1;
  }
  const std::string art = KeyboardArt(picture);
  if (!WriteFile(argv[1], std::vector<uint8_t>(art.begin(), art.end()))) {
    std::fprintf(stderr, "tovanel-keyboard: %s: cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
