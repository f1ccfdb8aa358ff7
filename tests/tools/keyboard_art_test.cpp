// The keyboard picture's letters: keys numbered right to left, each row's
// letters in alphabet order with the final forms after their letters.
#include <gtest/gtest.h>

#include <string>

#include "tools/keyboard/keyboard_art.h"
#include "tools/rc/pixel_art.h"

namespace {

TEST(KeyboardArt, KeysRunRightToLeftWithFinalFormsAfterTheirLetters) {
  // Each row as it reads, right to left.
  const std::u16string rows[3] = {
      u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8",  // alef .. tet
      u"\u05D9\u05DB\u05DA\u05DC\u05DE\u05DD\u05E0\u05DF\u05E1",  // yod, kaf, final kaf .. samekh
      u"\u05E2\u05E4\u05E3\u05E6\u05E5\u05E7\u05E8\u05E9\u05EA",  // ayin, pe, final pe .. tav
  };
  for (int32_t r = 0; r < kKeyRows; ++r) {
    std::u16string got;
    for (int32_t c = kKeyColumns - 1; c >= 0; --c) got += KeyLetter(r, c);
    EXPECT_EQ(got, rows[r]) << "row " << r;
  }
}

// What the tool writes is art the resource compiler takes as black and white.
TEST(KeyboardArt, ArtReadsBackAsTheSamePicture) {
  KeyboardPicture p;
  p.width = 3;
  p.height = 2;
  p.ink = {1, 0, 0, 0, 1, 1};
  PixelArt art;
  std::string error;
  ASSERT_TRUE(ParsePixelArt(KeyboardArt(p), "keyboard.art", &art, &error, ArtColours::BlackAndWhite)) << error;
  EXPECT_EQ(art.width, 3);
  EXPECT_EQ(art.height, 2);
  ASSERT_EQ(art.indices.size(), p.ink.size());
  for (std::size_t i = 0; i < p.ink.size(); ++i) {
    const uint8_t* rgb = kStandardPalette[art.indices[i]];
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], p.ink[i] ? 0 : 3 * 255) << i;
  }
}

}  // namespace
