// tovanel-icon ART OUT_DIR SIZE...
// Writes the first picture of a pixel-art file as OUT_DIR/SIZE.png for every
// SIZE, a whole multiple of the picture's side, each pixel scaled to a
// square: the desktop's icons, made from the same art as the program's
// icon 101. Nothing is written on an error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/common/files.h"
#include "tools/icon/icon_png.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tovanel-icon ART OUT_DIR SIZE...\n");
    return 2;
  }
  const std::string artPath = argv[1];
  const std::filesystem::path outDir = argv[2];
  std::vector<uint8_t> text;
  if (!ReadFile(artPath, &text)) {
    std::fprintf(stderr, "tovanel-icon: %s: cannot be read\n", artPath.c_str());
    return 1;
  }
  PixelArt art;
  std::string error;
  if (!ParsePixelArt(std::string(text.begin(), text.end()), artPath, &art, &error)) {
    std::fprintf(stderr, "tovanel-icon: %s\n", error.c_str());
    return 1;
  }
  if (art.pictureWidth != art.height) {
    std::fprintf(stderr, "tovanel-icon: %s: the picture is not square\n", artPath.c_str());
    return 1;
  }
  std::vector<std::pair<std::filesystem::path, std::vector<uint8_t>>> files;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    int size = 0;
    if (arg.empty() || arg.size() > 4 || arg.find_first_not_of("0123456789") != std::string::npos ||
        (size = std::stoi(arg)) == 0 || size % art.height != 0) {
      std::fprintf(stderr, "tovanel-icon: '%s': expected a size that is a multiple of %d\n", argv[i],
                   static_cast<int>(art.height));
      return 2;
    }
    RgbaImage image;
    if (!ScaleArtPicture(art, size / art.height, &image, &error)) {
      std::fprintf(stderr, "tovanel-icon: %s: %s\n", artPath.c_str(), error.c_str());
      return 1;
    }
    std::vector<uint8_t> png = EncodePng(image);
    if (png.empty()) {
      std::fprintf(stderr, "tovanel-icon: the %d-pixel picture could not be encoded\n", size);
      return 1;
    }
    files.emplace_back(outDir / (arg + ".png"), std::move(png));
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  for (const auto& [path, bytes] : files) {
    if (!WriteFile(path.string(), bytes)) {
      std::fprintf(stderr, "tovanel-icon: %s: cannot be written\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}
