// The icon's pictures for the desktop (icon_png.h).
#include "tools/icon/icon_png.h"

#include <png.h>

#include <cstring>

namespace {

// Largest whole step ScaleArtPicture accepts; a 16-pixel picture at this step comes out 1024
// pixels a side.
constexpr int32_t kMaxScale = 64;

// Magenta marks a transparent pixel, which the loop below writes as four zero bytes: black with
// zero alpha.
bool IsTransparent(const uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 0 && rgb[2] == 255; }

}  // namespace

bool ScaleArtPicture(const PixelArt& art, int32_t scale, RgbaImage* out, std::string* error) {
  if (art.pictures < 1 || art.pictureWidth < 1 || art.height < 1) {
    *error = "the art has no picture";
    return false;
  }
  if (scale < 1 || scale > kMaxScale) {
    *error = "the scale must be 1.." + std::to_string(kMaxScale);
    return false;
  }
  RgbaImage image;
  image.width = art.pictureWidth * scale;
  image.height = art.height * scale;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int32_t y = 0; y < image.height; ++y) {
    for (int32_t x = 0; x < image.width; ++x) {
      // Each output pixel maps back to art pixel (x / scale, y / scale), and the row stride is
      // art.width. Because x stays below pictureWidth * scale, only the first picture's columns
      // are read. With scale 4, output (9, 6) reads art (2, 1).
      const uint8_t index = art.indices[static_cast<std::size_t>(y / scale) * art.width + x / scale];
      // Only the low four bits of the index choose a palette entry, so the value is always 0 to
      // 15.
      const uint8_t* rgb = kStandardPalette[index & 15];
      uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      if (IsTransparent(rgb)) {
        std::memset(p, 0, 4);
      } else {
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
        p[3] = 255;
      }
    }
  }
  *out = std::move(image);
  return true;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only asks libpng for the size it needs. The second call
  // writes into a buffer of that size.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) return {};
  // Trims the buffer to the count the second call reports.
  bytes.resize(size);
  return bytes;
}

bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage* out) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return false;
  png.format = PNG_FORMAT_RGBA;
  RgbaImage image;
  image.width = static_cast<int32_t>(png.width);
  image.height = static_cast<int32_t>(png.height);
  // PNG_IMAGE_SIZE uses the RGBA format set just above, so the buffer holds four bytes a pixel.
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  *out = std::move(image);
  return true;
}
