// What the contents tests share: contents texts built in memory, a list
// over a white surface, row icons that can be told apart by colour, and
// leak checking of the allocator.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codec/mapping/article_code.h"
#include "content/text_resource.h"
#include "contents/contents_list.h"
#include "platform/base/memory.h"
#include "platform/base/message_box.h"
#include "platform/graphics/graphics.h"
#include "shell/services/settings.h"
#include "shell/state/app_globals.h"

namespace contents_test {

constexpr char16_t kFace[] = u"Frank Ruehl CLM";

struct Entry {
  uint16_t id;
  uint8_t style;
  uint8_t level;
  std::string reading;  // the title in reading order; stored reversed
};

inline std::vector<uint8_t> Bytes(const std::vector<Entry>& entries, bool endMarker = true) {
  std::vector<uint8_t> b;
  for (const Entry& e : entries) {
    b.push_back(static_cast<uint8_t>(e.id & 0xFF));
    b.push_back(static_cast<uint8_t>(e.id >> 8));
    b.push_back(e.style);
    b.push_back(e.level);
    b.insert(b.end(), e.reading.rbegin(), e.reading.rend());
    b.push_back(0);
  }
  if (endMarker) b.insert(b.end(), 5, 0);
  return b;
}

// A text the list may own: exactly `bytes`, no zeros after them.
inline ContentsText Own(const std::vector<uint8_t>& bytes) {
  auto* block = static_cast<uint8_t*>(plat::MemAlloc(bytes.size()));
  if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
  return {block, static_cast<uint32_t>(bytes.size())};
}

inline ContentsText CarriedContents() {
  TextBuffer t = LoadTextResource(ContentsResourceNumber, nullptr);
  return {t.bytes, t.length};
}

// A row's stretch in reading order.
inline std::string RowReading(const ContentsList* list, const ContentsRow& row) {
  std::string s(reinterpret_cast<const char*>(list->text.bytes + row.textOffset), row.length);
  return {s.rbegin(), s.rend()};
}

// Icons in three colours, so a pixel says which one was drawn.
constexpr plat::Colour kClosedColour = plat::MakeColour(255, 0, 0);
constexpr plat::Colour kOpenColour = plat::MakeColour(0, 160, 0);
constexpr plat::Colour kPageColour = plat::MakeColour(0, 0, 255);

class ContentsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    std::memset(&g_app, 0, sizeof g_app);
    plat::SetMessageBoxEcho(false);
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
    StartSurface(240, 320);
    // The conversion buffer lives as long as the program: have it before
    // counting blocks.
    const uint8_t warm[] = {'a', 0};
    int32_t d = 0;
    ConvertArticleText(warm, 1, CurrentTextMode(), &g_conversionBuffer, &d);
    baseline_ = plat::MemLiveBlocks();
    const plat::Colour colours[3] = {kClosedColour, kOpenColour, kPageColour};
    for (int i = 0; i < 3; ++i) {
      g_app.rowBitmaps[i] = plat::CreateCompatibleBitmap(dc_, kRowIconSize, kRowIconSize);
      plat::DeviceContext* memory = plat::CreateMemoryDC(dc_);
      plat::Bitmap* old = plat::SelectBitmap(memory, g_app.rowBitmaps[i]);
      plat::Brush* brush = plat::CreateSolidBrush(colours[i]);
      const plat::Rect r{0, 0, kRowIconSize, kRowIconSize};
      plat::FillRect(memory, &r, brush);
      plat::DeleteBrush(brush);
      plat::SelectBitmap(memory, old);
      plat::DeleteDC(memory);
    }
  }
  void TearDown() override {
    plat::MemFailAfter(-1);
    DestroyContentsList(list_, true);
    // Running out of memory ends the program, which deletes the icons.
    for (plat::Bitmap*& b : g_app.rowBitmaps) plat::DeleteBitmap(b);
    EXPECT_EQ(plat::MemLiveBlocks(), baseline_) << "blocks leaked";
    ResetSettingsStoreForTest();
    plat::TakeShownMessages();
    StopSurface();
    g_app = saved_;
  }
  void StartSurface(int32_t width, int32_t height) {
    surface_ = plat::CreateSurface(width, height);
    dc_ = plat::CreateSurfaceDC(surface_);
  }
  void StopSurface() {
    plat::DeleteDC(dc_);
    plat::DestroySurface(surface_);
  }

  static FontChoice Choice(int32_t size) {
    FontChoice choice{};
    std::char_traits<char16_t>::copy(choice.faceName, kFace, std::char_traits<char16_t>::length(kFace));
    choice.size = size;
    choice.asciiBase = kAsciiBaseUnicode;
    return choice;
  }
  // A list at (left, top) of the given size, laid out with `text`.
  uint16_t Make(ContentsText text, int32_t width, int32_t height, int32_t left = 0,
                int32_t top = 0, int32_t size = 18) {
    DestroyContentsList(list_, true);
    const plat::Rect rect{left, top, left + width, top + height};
    const FontChoice choice = Choice(size);
    list_ = CreateContentsList(dc_, &rect, &choice, 100);
    EXPECT_NE(list_, nullptr);
    return LayoutContents(list_, text);
  }
  plat::Colour Pixel(int32_t x, int32_t y) const { return plat::SurfacePixel(surface_, x, y); }
  // The colour of the icon beside a row drawn at y, or white.
  plat::Colour IconBeside(const ContentsRow& row, int32_t y) const {
    return Pixel(row.x + row.width + kRowIconGap + kRowIconSize / 2, y + kRowIconSize / 2 +
                                                                         std::max((row.height - kRowIconSize) / 2, 0));
  }

  AppGlobals saved_;
  plat::Surface* surface_ = nullptr;
  plat::DeviceContext* dc_ = nullptr;
  ContentsList* list_ = nullptr;
  long baseline_ = 0;
};

}  // namespace contents_test
