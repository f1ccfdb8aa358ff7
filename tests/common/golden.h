// Golden pictures: a surface compared with a PNG kept in the source tree, by
// one rule for every picture test. A pixel differs when one of its channels
// is more than 48 away (anti-aliasing may differ a little between versions of
// the font libraries, a glyph or a line in another place does not); at most
// one pixel in 200 may differ. TOVANEL_UPDATE_GOLDEN=1 writes new pictures;
// on a mismatch the picture made is written next to the build, as
// NAME.actual.png.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/graphics/graphics.h"

// `folder` is relative to the source tree.
inline void ExpectGolden(const plat::Surface* surface, const std::string& folder,
                         const std::string& name) {
  ASSERT_NE(surface, nullptr);
  const std::string golden = std::string(TOVANEL_SOURCE_DIR "/") + folder + "/" + name + ".png";
  if (std::getenv("TOVANEL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(plat::WriteSurfacePng(surface, golden.c_str()));
  }
  plat::Surface* expected = plat::ReadSurfacePng(golden.c_str());
  ASSERT_NE(expected, nullptr) << golden;
  const int32_t width = surface->width, height = surface->height;
  int differing = 0;
  if (expected->width != width || expected->height != height) {
    ADD_FAILURE() << golden << " has another size";
    differing = -1;
  } else {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const plat::Colour a = plat::SurfacePixel(surface, x, y);
        const plat::Colour b = plat::SurfacePixel(expected, x, y);
        const int d = std::max({std::abs(plat::ColourRed(a) - plat::ColourRed(b)),
                                std::abs(plat::ColourGreen(a) - plat::ColourGreen(b)),
                                std::abs(plat::ColourBlue(a) - plat::ColourBlue(b))});
        differing += d > 48;
      }
    EXPECT_LE(differing, width * height / 200) << "pixels differ from " << golden;
  }
  if (differing < 0 || differing > width * height / 200) {
    const std::string actual = std::string(TOVANEL_BINARY_DIR "/") + name + ".actual.png";
    plat::WriteSurfacePng(surface, actual.c_str());
  }
  plat::DestroySurface(expected);
}

// The same comparison for a screenshot the program wrote as a PNG.
inline void ExpectGoldenPng(const std::string& png, const std::string& folder, const std::string& name) {
  plat::Surface* shot = plat::ReadSurfacePng(png.c_str());
  ASSERT_NE(shot, nullptr) << png;
  ExpectGolden(shot, folder, name);
  plat::DestroySurface(shot);
}
