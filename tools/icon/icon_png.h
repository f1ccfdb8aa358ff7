// The program's icon for the desktop: a picture of pixel art as RGBA,
// scaled up by whole steps (each pixel a square, no blurring), and as PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/rc/pixel_art.h"

// Red, green, blue, alpha, row by row. Magenta (255 0 255) is transparent,
// as in the program's icons.
struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4
};

// The first picture of `art`, each pixel repeated `scale` times across and
// down. False with `error` when there is no picture or the scale is not
// 1..64.
bool ScaleArtPicture(const PixelArt& art, int32_t scale, RgbaImage* out, std::string* error);

// The image as an 8-bit RGBA PNG file's bytes; empty when libpng refuses it.
std::vector<uint8_t> EncodePng(const RgbaImage& image);
// The inverse, for checking; false when the bytes are not a PNG.
bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage* out);
