// The desktop's icons: the art's picture scaled by whole steps, each pixel a
// square of the same colour (no blurring), magenta transparent, and PNG
// bytes that read back as the same picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/common/files.h"
#include "tools/icon/icon_png.h"
#include "tools/rc/pixel_art.h"

namespace {

// Tests the icon tool: scaling a pixel-art picture by a whole factor into an RGBA image, encoding
// that image as PNG and decoding it back, and the icon PNGs the build writes. Each of the first
// three tests parses this art text and scales its first picture. The art holds two 2 x 2 pictures.
// The first is red and magenta over black and red, and only it should appear in the output. The
// last test reads the built 32-pixel icon and each larger size from the binary folder and compares
// them pixel by pixel.
const char kArt[] =
    "size 2 2\n"
    "colour m 255 0 255\n"
    "colour r 255 0 0\n"
    "colour k 0 0 0\n"
    "picture\n"
    "rm\n"
    "kr\n"
    "picture\n"
    "kk\n"
    "kk\n";

// Pixels are row-major with four bytes (RGBA) each, so a pixel starts at (y * width + x) * 4. In a
// 6-wide image, (2, 1) starts at byte (1 * 6 + 2) * 4 = 32. Casting y to size_t first keeps the
// product in size_t.
std::vector<uint8_t> Pixel(const RgbaImage& image, int32_t x, int32_t y) {
  const uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(IconPng, EachPixelBecomesASquareOfItsColourAndMagentaIsClear) {
  PixelArt art;
  std::string error;
  ASSERT_TRUE(ParsePixelArt(kArt, "test.art", &art, &error)) << error;
  RgbaImage image;
  ASSERT_TRUE(ScaleArtPicture(art, 3, &image, &error)) << error;
  EXPECT_EQ(image.width, 6);  // the first picture only
  EXPECT_EQ(image.height, 6);
  const std::vector<uint8_t> red{255, 0, 0, 255}, clear{0, 0, 0, 0}, black{0, 0, 0, 255};
  for (int32_t y = 0; y < 6; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      // With scale 3, source column 1 covers x 3..5 and source row 1 covers y 3..5. The art's "rm"
      // / "kr" therefore gives red, clear, black and red quadrants, with magenta read back as
      // all-zero RGBA.
      const bool right = x >= 3, lower = y >= 3;
      const std::vector<uint8_t>& want = !lower ? (right ? clear : red) : (right ? red : black);
      EXPECT_EQ(Pixel(image, x, y), want) << x << "," << y;
    }
  }
}

TEST(IconPng, PngReadsBackAsTheSamePicture) {
  PixelArt art;
  std::string error;
  ASSERT_TRUE(ParsePixelArt(kArt, "test.art", &art, &error)) << error;
  RgbaImage image;
  ASSERT_TRUE(ScaleArtPicture(art, 8, &image, &error)) << error;
  const std::vector<uint8_t> png = EncodePng(image);
  // A PNG starts with an 8-byte signature whose second byte is 'P', so a stream of 8 bytes or
  // fewer cannot hold an image.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png[1], 'P');
  RgbaImage back;
  ASSERT_TRUE(DecodePng(png, &back));
  // The 2 x 2 picture scaled by 8 is 16 x 16, and the decoded pixels must match the encoded ones
  // byte for byte.
  EXPECT_EQ(back.width, 16);
  EXPECT_EQ(back.height, 16);
  EXPECT_EQ(back.pixels, image.pixels);
}

TEST(IconPng, RefusesABadScale) {
  PixelArt art;
  std::string error;
  ASSERT_TRUE(ParsePixelArt(kArt, "test.art", &art, &error)) << error;
  RgbaImage image;
  // Scales 0 and 65 are refused while 3 and 8 above are accepted. A default PixelArt, which has no
  // picture, is refused even at scale 1.
  EXPECT_FALSE(ScaleArtPicture(art, 0, &image, &error));
  EXPECT_FALSE(ScaleArtPicture(art, 65, &image, &error));
  EXPECT_FALSE(ScaleArtPicture(PixelArt{}, 1, &image, &error));
}

// The shipped icon, as the build draws it: 32 x 32 and every larger size
// the same picture, pixel for pixel.
TEST(IconPng, ShippedIconsAreOnePictureAtEverySize) {
  std::vector<uint8_t> small;
  ASSERT_TRUE(ReadFile(std::string(TOVANEL_BINARY_DIR) + "/icons/32.png", &small));
  RgbaImage base;
  ASSERT_TRUE(DecodePng(small, &base));
  ASSERT_EQ(base.width, 32);
  ASSERT_EQ(base.height, 32);
  bool anyClear = false, anyOpaque = false;
  // The alpha byte is every fourth byte starting at index 3. The icon must have at least one fully
  // clear pixel and one fully opaque pixel.
  for (std::size_t i = 3; i < base.pixels.size(); i += 4) {
    anyClear |= base.pixels[i] == 0;
    anyOpaque |= base.pixels[i] == 255;
  }
  EXPECT_TRUE(anyClear && anyOpaque);
  for (int32_t size : {64, 128, 256}) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFile(std::string(TOVANEL_BINARY_DIR) + "/icons/" + std::to_string(size) + ".png", &bytes));
    RgbaImage big;
    ASSERT_TRUE(DecodePng(bytes, &big));
    ASSERT_EQ(big.width, size);
    ASSERT_EQ(big.height, size);
    // Each larger size must be an exact multiple of 32: 64, 128 and 256 give steps of 2, 4 and 8.
    // At 128, big pixel (5, 9) must equal base pixel (1, 2). Mismatches are counted rather than
    // reported one by one, so a wrong image yields one failure per size.
    const int32_t step = size / 32;
    int32_t wrong = 0;
    for (int32_t y = 0; y < size; ++y)
      for (int32_t x = 0; x < size; ++x)
        if (Pixel(big, x, y) != Pixel(base, x / step, y / step)) ++wrong;
    EXPECT_EQ(wrong, 0) << size;
  }
}

}  // namespace
