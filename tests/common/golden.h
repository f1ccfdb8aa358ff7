// Golden pictures: a surface compared with a PNG kept in the source tree.
// TOVANEL_UPDATE_GOLDEN=1 writes new ones; on a mismatch the picture made is
// written next to the build, as NAME.actual.png.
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
    // Anti-aliasing may differ a little between library versions.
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
