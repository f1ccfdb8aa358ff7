/*
 * Tests the pixel surface layer in four parts. The first covers creation limits and the white fill
 * of a new surface. The second covers how colours are converted between the API's order and the
 * stored pixels. The third covers PNG reading and writing, checked against files that libpng
 * itself writes, truncated files and garbage. The last checks that every graphics constructor that
 * allocates gives null, and leaves the live block count unchanged, whichever allocation fails. The
 * gfxtest owning pointers release surfaces and device contexts when each test ends. Temporary PNG
 * files are removed after use.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "tests/platform/graphics_test_util.h"

namespace {

using gfxtest::DcPtr;
using gfxtest::SurfacePtr;

// Files land in gtest's temporary directory under a tovanel_ prefix, and each test removes what it
// wrote.
std::string TempPath(const std::string& name) { return testing::TempDir() + "tovanel_" + name; }

TEST(Surface, NewSurfaceIsWhiteAndSizesOutsideTheLimitsGiveNull) {
  SurfacePtr s(plat::CreateSurface(3, 2));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->width, 3);
  EXPECT_EQ(s->height, 2);
  // 0xFFFFFF is white in the stored 0x00RRGGBB order, and it is the same in either channel order.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s->pixels[i], 0xFFFFFFu);

  // Half the pixel limit plus one, times a height of 2, is just over MaxSurfacePixels, so a width
  // that is allowed on its own can still be refused for the product.
  const int32_t tooWide = static_cast<int32_t>(plat::MaxSurfacePixels / 2 + 1);
  // Zero or negative sides give null, and so do products past the limit; INT32_MAX squared must be
  // refused rather than wrapped to a small number.
  const int32_t sizes[][2] = {{0, 1},  {1, 0},       {-1, 5},
                              {5, -1}, {tooWide, 2}, {INT32_MAX, INT32_MAX}};
  for (const auto& wh : sizes) {
    EXPECT_EQ(plat::CreateSurface(wh[0], wh[1]), nullptr) << wh[0] << "x" << wh[1];
  }
}

// Surfaces store 0x00RRGGBB; every colour through the API is 0x00BBGGRR.
TEST(Surface, ColoursAreConvertedAtTheBoundary) {
  SurfacePtr s(plat::CreateSurface(4, 1));
  DcPtr dc(plat::CreateSurfaceDC(s.get()));
  ASSERT_TRUE(s && dc);
  const plat::Colour colour = plat::MakeColour(0x12, 0x34, 0x56);
  // MakeColour puts red in the lowest byte, so 0x12, 0x34, 0x56 packs to 0x00563412.
  EXPECT_EQ(colour, 0x00563412u);
  EXPECT_EQ(plat::ColourRed(colour), 0x12);
  EXPECT_EQ(plat::ColourGreen(colour), 0x34);
  EXPECT_EQ(plat::ColourBlue(colour), 0x56);

  plat::Brush* brush = plat::CreateSolidBrush(colour);
  ASSERT_NE(brush, nullptr);
  // The rect excludes its right and bottom edges, so {1,0,2,1} fills pixel 1 only and pixel 0
  // stays white.
  plat::Rect r{1, 0, 2, 1};
  plat::FillRect(dc.get(), &r, brush);
  plat::DeleteBrush(brush);
  // The same channels are stored reversed as 0x00123456, and SurfacePixel converts them back to
  // the API order.
  EXPECT_EQ(s->pixels[1], 0x00123456u);
  EXPECT_EQ(plat::SurfacePixel(s.get(), 1, 0), colour);
  EXPECT_EQ(plat::SurfacePixel(s.get(), 0, 0), plat::MakeColour(255, 255, 255));

  // Outside the surface (and without one) the pixel reads as 0.
  EXPECT_EQ(plat::SurfacePixel(s.get(), -1, 0), 0u);
  EXPECT_EQ(plat::SurfacePixel(s.get(), 4, 0), 0u);
  EXPECT_EQ(plat::SurfacePixel(s.get(), 0, 1), 0u);
  EXPECT_EQ(plat::SurfacePixel(nullptr, 0, 0), 0u);
}

TEST(SurfacePng, WrittenSurfaceReadsBackIdentical) {
  SurfacePtr s(plat::CreateSurface(7, 5));
  ASSERT_TRUE(s);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x)
      s->pixels[y * 7 + x] = (x * 37u << 16) | (y * 51u << 8) | (x * y * 11u);
  const std::string path = TempPath("roundtrip.png");
  ASSERT_TRUE(plat::WriteSurfacePng(s.get(), path.c_str()));
  SurfacePtr back(plat::ReadSurfacePng(path.c_str()));
  ASSERT_TRUE(back);
  EXPECT_TRUE(gfxtest::SamePixels(s.get(), back.get()));
  std::remove(path.c_str());
}

// PNGs in other forms than the one written: each pixel lands as RGB, alpha
// composed over white.
TEST(SurfacePng, ReadsGreyAlphaAndPaletteImages) {
  // bytes holds the two pixels in libpng's simplified-API layout for the format; colormap holds
  // RGB triples and stays empty for formats without a palette.
  struct Case {
    const char* name;
    png_uint_32 format;
    std::vector<uint8_t> bytes;  // 2 pixels
    std::vector<uint8_t> colormap;
    uint32_t expected[2];
  };
  // The second RGBA pixel has alpha 0, so composed over white it reads 0xFFFFFF. The palette bytes
  // 1 and 0 pick the second entry and then the first.
  const Case cases[] = {
      {"grey", PNG_FORMAT_GRAY, {0x00, 0x80}, {}, {0x000000, 0x808080}},
      {"rgba",
       PNG_FORMAT_RGBA,
       {0x10, 0x20, 0x30, 0xFF, 0x10, 0x20, 0x30, 0x00},
       {},
       {0x102030, 0xFFFFFF}},
      {"palette",
       PNG_FORMAT_RGB_COLORMAP,
       {1, 0},
       {0xAA, 0xBB, 0xCC, 0x01, 0x02, 0x03},
       {0x010203, 0xAABBCC}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    png_image image;
    // libpng's simplified API needs a zeroed png_image with its version set before width, height
    // and format.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = c.format;
    image.colormap_entries = static_cast<png_uint_32>(c.colormap.size() / 3);
    const std::string path = TempPath(std::string(c.name) + ".png");
    // A row stride of 0 lets libpng derive the stride from the width and format; the palette
    // pointer is passed only when there is one.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, c.bytes.data(), 0,
                                        c.colormap.empty() ? nullptr : c.colormap.data()));
    SurfacePtr s(plat::ReadSurfacePng(path.c_str()));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->width, 2);
    ASSERT_EQ(s->height, 1);
    EXPECT_EQ(s->pixels[0], c.expected[0]);
    EXPECT_EQ(s->pixels[1], c.expected[1]);
    std::remove(path.c_str());
  }
}

TEST(SurfacePng, UnreadableAndUnwritableFilesFail) {
  SurfacePtr s(plat::CreateSurface(4, 4));
  const std::string good = TempPath("good.png");
  ASSERT_TRUE(plat::WriteSurfacePng(s.get(), good.c_str()));
  std::FILE* f = std::fopen(good.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Up to 4096 bytes of a valid 4 x 4 PNG are read back. The size check leaves room to cut 20
  // bytes and still have a file that starts like a PNG.
  std::vector<uint8_t> bytes(4096);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ASSERT_GT(bytes.size(), 40u);

  const std::string truncated = TempPath("truncated.png");
  const std::string garbage = TempPath("garbage.png");
  f = std::fopen(truncated.c_str(), "wb");
  // The truncated copy has a correct start but lacks its last 20 bytes, so it fails partway
  // through decoding rather than at the signature.
  std::fwrite(bytes.data(), 1, bytes.size() - 20, f);
  std::fclose(f);
  f = std::fopen(garbage.c_str(), "wb");
  std::fputs("not a png at all, just some text", f);
  std::fclose(f);

  EXPECT_EQ(plat::ReadSurfacePng(TempPath("missing.png").c_str()), nullptr);
  EXPECT_EQ(plat::ReadSurfacePng(truncated.c_str()), nullptr);
  EXPECT_EQ(plat::ReadSurfacePng(garbage.c_str()), nullptr);
  EXPECT_EQ(plat::ReadSurfacePng(nullptr), nullptr);
  // A directory that does not exist makes the write fail instead of creating the file.
  EXPECT_FALSE(plat::WriteSurfacePng(s.get(), "/nonexistent-dir/x.png"));
  EXPECT_FALSE(plat::WriteSurfacePng(nullptr, good.c_str()));
  for (const std::string& p : {good, truncated, garbage}) std::remove(p.c_str());
}

// Every object that comes from the allocator: whichever allocation fails,
// the call gives null and leaves nothing allocated behind.
TEST(GraphicsMemory, FailedAllocationsGiveNullAndLeakNothing) {
  SurfacePtr target(plat::CreateSurface(8, 8));
  ASSERT_TRUE(target);
  plat::GetStockFont(plat::StockSystemFont);  // made once, outside the allocator
  static const uint8_t kDib[] = {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 0};
  struct Case {
    const char* name;
    std::function<void*()> make;
    std::function<void(void*)> release;
  };
  // Each case pairs a maker with its matching release, both passed through void*, so one loop
  // drives every kind of object.
  const Case cases[] = {
      {"surface", [] { return static_cast<void*>(plat::CreateSurface(4, 4)); },
       [](void* p) { plat::DestroySurface(static_cast<plat::Surface*>(p)); }},
      {"surface dc", [&] { return static_cast<void*>(plat::CreateSurfaceDC(target.get())); },
       [](void* p) { plat::DeleteDC(static_cast<plat::DeviceContext*>(p)); }},
      {"memory dc", [] { return static_cast<void*>(plat::CreateMemoryDC(nullptr)); },
       [](void* p) { plat::DeleteDC(static_cast<plat::DeviceContext*>(p)); }},
      {"brush", [] { return static_cast<void*>(plat::CreateSolidBrush(0x123456)); },
       [](void* p) { plat::DeleteBrush(static_cast<plat::Brush*>(p)); }},
      {"pen", [] { return static_cast<void*>(plat::CreateSolidPen(2, 0x123456)); },
       [](void* p) { plat::DeletePen(static_cast<plat::Pen*>(p)); }},
      {"bitmap", [] { return static_cast<void*>(plat::CreateCompatibleBitmap(nullptr, 3, 3)); },
       [](void* p) { plat::DeleteBitmap(static_cast<plat::Bitmap*>(p)); }},
      {"dib", [] { return static_cast<void*>(plat::CreateBitmapFromDib(kDib, sizeof kDib)); },
       [](void* p) { plat::DeleteBitmap(static_cast<plat::Bitmap*>(p)); }},
      {"font", [] { return static_cast<void*>(gfxtest::MakeFont(u"DejaVu Sans", 12).release()); },
       [](void* p) { plat::DeleteFont(static_cast<plat::Font*>(p)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This is the live block count before any attempt; every attempt must return to it, whether
    // the object was made or not.
    const long live = plat::MemLiveBlocks();
    // Let 0, 1, ... allocations succeed until the call needs no more.
    bool made = false;
    // Allowing 0, then 1, up to 7 allocations makes each earlier allocation fail in turn, so each
    // failure path is checked for leaks; the first count that succeeds ends the loop.
    for (long allowed = 0; allowed < 8 && !made; ++allowed) {
      plat::MemFailAfter(allowed);
      void* object = c.make();
      // -1 lifts the limit again before the object is released or anything is checked.
      plat::MemFailAfter(-1);
      if (object) {
        made = true;
        // A success with 0 allowed would mean the loop tested no failure path at all.
        EXPECT_GT(allowed, 0) << "made without allocating";
        c.release(object);
      }
      EXPECT_EQ(plat::MemLiveBlocks(), live) << "after allowing " << allowed;
    }
    EXPECT_TRUE(made);
  }
}

}  // namespace
