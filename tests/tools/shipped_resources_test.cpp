// The resources compiled from resources/program.rsrc and linked into the
// program: exactly the menu, menu bar, strings, shortcuts and dialogs the
// reader expects, and pictures the platform can load; the search dialog as
// it shows at 240 x 320.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/dialog_records.h"
#include "platform/base/resources.h"
#include "platform/graphics/graphics.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/menu.h"
#include "platform/window/screen.h"
#include "platform/window/window.h"
#include "shell/services/command_ids.h"
#include "tests/common/golden.h"
#include "tests/tools/bitmap_pixels.h"
#include "tests/tools/dialog_fields.h"
#include "tests/tools/resource_bytes.h"

namespace {

// Copies resource (type, id) out of the program's linked resources; its length comes from
// ResourceSize. A null load gives an empty vector, so a missing resource fails the caller's
// comparison or size check instead of being read.
std::vector<uint8_t> ResourceBytes(uint16_t type, uint16_t id) {
  const plat::ResourceHandle h = plat::FindProgramResource(type, id);
  const uint8_t* data = plat::LoadProgramResource(h);
  if (!data) return {};
  return std::vector<uint8_t>(data, data + plat::ResourceSize(h));
}

// The pixels of bitmap resource `id`, checked to be cx x cy.
std::vector<uint32_t> ResourcePixels(uint16_t id, int32_t cx, int32_t cy) {
  // Failures are recorded with EXPECT so the test still fails. The early return hands back an
  // empty vector, which the callers' pixel-count ASSERTs then stop on. The bitmap is deleted only
  // after its pixels are copied out.
  plat::Bitmap* bitmap = plat::LoadBitmapResource(id);
  EXPECT_NE(bitmap, nullptr);
  if (!bitmap) return {};
  const plat::Size size = plat::BitmapSize(bitmap);
  EXPECT_EQ(size.cx, cx);
  EXPECT_EQ(size.cy, cy);
  std::vector<uint32_t> pixels = BitmapPixels(bitmap);
  plat::DeleteBitmap(bitmap);
  return pixels;
}

// A separator is written as null text with command 0; the loop below checks it as an empty label
// with the separator flag set.
struct ExpectedItem {
  const char16_t* text;  // null: a separator
  uint16_t command;
};
// One top-level entry of the menu and the items expected in its pop-up, in order.
struct ExpectedPopup {
  const char16_t* text;
  std::vector<ExpectedItem> items;
};

TEST(ShippedResources, MainMenuHasEveryItemInOrder) {
  // Labels are compared character for character: '&' marks the access letter and '\b' separates
  // the shortcut text.
  const std::vector<ExpectedPopup> expected = {
      {u"&File",
       {{u"&About", kCommandAbout},
        {u"Check For &Updates", kCommandCheckForUpdates},
        {u"&Choose Article\bCtrl+D", kCommandChooseArticle},
        {nullptr, 0},
        {u"F&ont\bCtrl+F", kCommandFont},
        {u"Re&verse", kCommandReverse},
        {nullptr, 0},
        {u"&Copy\bCtrl+C", kCommandCopy},
        {u"&Append to ClipBoard\bCtrl+E", kCommandAppend},
        {u"E&xit\bCtrl+Q", kCommandExit}}},
      {u"&Go",
       {{u"&Index\bCtrl+D", kCommandChooseArticle},
        {u"&Bookmark", kCommandBookmark},
        {u"&Previous Article", kCommandPreviousArticle},
        {u"&Next Article", kCommandNextArticle},
        {u"Bac&k\bAlt+Left", kCommandBack},
        {u"For&ward\bAlt+Right", kCommandForward},
        {u"&Go To\bCtrl+G", kCommandGoTo},
        {nullptr, 0},
        {u"&Search\bAlt+F3", kCommandSearch},
        {u"Search A&gain\bF3", kCommandSearchAgain},
        {u"&Find All\bCtrl+Shift+F", kCommandFindAll}}},
  };
  plat::Menu menu;
  // Both counts are asserted before the loops index menu.items[p] and submenu.items[i], so a short
  // menu stops the test instead of reading out of range.
  ASSERT_EQ(plat::LoadMenuResource(102, &menu), plat::MenuOk);
  ASSERT_EQ(menu.items.size(), expected.size());
  for (std::size_t p = 0; p < expected.size(); ++p) {
    const plat::MenuItem& popup = menu.items[p];
    // SCOPED_TRACE(p) here and SCOPED_TRACE(i) below tag each failure with the pop-up and item
    // index.
    SCOPED_TRACE(p);
    EXPECT_TRUE(popup.popup);
    EXPECT_EQ(popup.text, expected[p].text);
    EXPECT_EQ(popup.state, 0u);
    ASSERT_EQ(popup.submenu.items.size(), expected[p].items.size());
    for (std::size_t i = 0; i < expected[p].items.size(); ++i) {
      const plat::MenuItem& item = popup.submenu.items[i];
      const ExpectedItem& want = expected[p].items[i];
      SCOPED_TRACE(i);
      EXPECT_FALSE(item.popup);
      EXPECT_EQ(item.separator, want.text == nullptr);
      EXPECT_EQ(item.text, want.text ? want.text : u"");
      EXPECT_EQ(item.id, want.command);
      EXPECT_EQ(item.state, 0u) << "enabled and unchecked";
    }
  }
}

// The same bytes must come back under both resource types with id 102: 4 + 14 + 14 = 32 bytes.
TEST(ShippedResources, MenuBarIsTheThirtyTwoBytesUnderBothTypes) {
  // The low byte comes before the high byte, so each 16-bit command id sits in the table in
  // little-endian order.
  constexpr uint8_t kFileLow = kCommandFileMenu & 0xFF, kFileHigh = kCommandFileMenu >> 8;
  constexpr uint8_t kGoLow = kCommandGoMenu & 0xFF, kGoHigh = kCommandGoMenu >> 8;
  const std::vector<uint8_t> expected = {
      102, 0, 2, 0,                                                          // menu, buttons
      0xFE, 0xFF, kFileLow, kFileHigh, 4, 0, 0x18, 0, 0x2F, 0x01, 0, 0, 0, 0,  // "File", pop-up 0
      0xFE, 0xFF, kGoLow, kGoHigh, 4, 0, 0x18, 0, 0x2E, 0x01, 0, 0, 1, 0};     // "Go", pop-up 1
  EXPECT_EQ(ResourceBytes(plat::ResTypeRawData, 102), expected);
  EXPECT_EQ(ResourceBytes(plat::ResTypeMenuBar, 102), expected);
}

TEST(ShippedResources, StringBlockHoldsGoAndFile) {
  // Strings 302 and 303 are entries 14 and 15 of block 19; the rest are empty.
  std::vector<std::u16string> expected(16);
  // 302 = 18 × 16 + 14 and 303 = 18 × 16 + 15, so the two strings take the last two of the block's
  // sixteen slots.
  expected[14] = u"Go";
  expected[15] = u"File";
  EXPECT_EQ(StringBlockEntries(ResourceBytes(plat::ResTypeString, 19)), expected);
}

TEST(ShippedResources, AcceleratorsAreTheMenuAndDesktopShortcuts) {
  // One-letter aliases keep each row readable as flags, key, command.
  constexpr uint16_t V = plat::AccelVirtualKey, C = plat::AccelControl, A = plat::AccelAlt, S = plat::AccelShift;
  const uint16_t expected[][3] = {
      {V | C, 'D', kCommandChooseArticle}, {V | C, 'F', kCommandFont}, {V | C, 'C', kCommandCopy},
      {V | C, 'E', kCommandAppend}, {V | C, 'Q', kCommandExit}, {V | A, plat::KeyF1 + 2, kCommandSearch},
      {V, plat::KeyF1 + 2, kCommandSearchAgain}, {V | C | S, 'F', kCommandFindAll},
      {V | A, plat::KeyLeft, kCommandBack}, {V | A, plat::KeyRight, kCommandForward},
      {V | C, 'G', kCommandGoTo},
      // The menus, Space paging, the size steps.
      {V | A, 'F', kCommandFileMenu}, {V | A, 'G', kCommandGoMenu}, {V, plat::KeyF1 + 9, kCommandFileMenu},
      {V, plat::KeySpace, kCommandPageForward}, {V | S, plat::KeySpace, kCommandPageBack},
      {V | C, plat::KeyPlus, kCommandLarger}, {V | C | S, plat::KeyPlus, kCommandLarger},
      {V | C, plat::KeyMinus, kCommandSmaller}};
  const std::vector<uint8_t> bytes = ResourceBytes(plat::ResTypeAccelerator, 3);
  // Each entry takes 8 bytes, read as four 16-bit words at offsets 0, 2, 4 and 6. The 19 rows make
  // 152 bytes.
  ASSERT_EQ(bytes.size(), std::size(expected) * 8);
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const bool last = i + 1 == std::size(expected);
    // AccelLast is ORed into the flags of the final entry only. For example, entry 18 must read V
    // | C | AccelLast.
    EXPECT_EQ(Word(bytes, i * 8), expected[i][0] | (last ? plat::AccelLast : 0));
    EXPECT_EQ(Word(bytes, i * 8 + 2), expected[i][1]);
    EXPECT_EQ(Word(bytes, i * 8 + 4), expected[i][2]);
    EXPECT_EQ(Word(bytes, i * 8 + 6), 0);
  }
  // The byte check alone does not show that the platform accepts the table, so it is also loaded
  // through the platform.
  plat::AcceleratorTable* table = plat::LoadAcceleratorTable(3);
  EXPECT_NE(table, nullptr);
  plat::FreeAcceleratorTable(table);
}

TEST(ShippedResources, ToolbarBitmapIsSixPicturesOnATransparentBackground) {
  // A 96 x 16 strip holds six 16 x 16 pictures side by side.
  plat::Bitmap* bitmap = plat::LoadBitmapResource(114);
  ASSERT_NE(bitmap, nullptr);
  const plat::Size size = plat::BitmapSize(bitmap);
  EXPECT_EQ(size.cx, 96);
  EXPECT_EQ(size.cy, 16);
  const std::vector<uint32_t> pixels = BitmapPixels(bitmap);
  plat::DeleteBitmap(bitmap);
  ASSERT_EQ(pixels.size(), 96u * 16u);
  // Each picture has a transparent (magenta) background and something drawn on it.
  for (int picture = 0; picture < 6; ++picture) {
    int clear = 0;
    for (int y = 0; y < 16; ++y) {
      // Pixel (x, y) of picture n is at y * 96 + n * 16 + x. For example, picture 2 at x 3, y 1 is
      // index 96 + 35 = 131.
      for (int x = 0; x < 16; ++x) clear += pixels[y * 96 + picture * 16 + x] == 0xFF00FF;
    }
    // More than 64 of the 256 pixels must be magenta and fewer than 240, so each picture has at
    // least 17 drawn pixels and a real background.
    EXPECT_GT(clear, 64) << "picture " << picture;
    EXPECT_LT(clear, 256 - 16) << "picture " << picture;
  }
}

TEST(ShippedResources, IconIsA32By32PictureWithATransparentBackground) {
  const std::vector<uint8_t> bytes = ResourceBytes(plat::ResTypeIcon, 101);
  // The icon is decoded from its raw resource bytes with CreateBitmapFromDib rather than loaded by
  // id.
  plat::Bitmap* icon = plat::CreateBitmapFromDib(bytes.data(), bytes.size());
  ASSERT_NE(icon, nullptr);
  const plat::Size size = plat::BitmapSize(icon);
  EXPECT_EQ(size.cx, 32);
  EXPECT_EQ(size.cy, 32);
  const std::vector<uint32_t> pixels = BitmapPixels(icon);
  plat::DeleteBitmap(icon);
  ASSERT_EQ(pixels.size(), 32u * 32u);
  constexpr uint32_t kTransparent = 0xFF00FF;
  // In a row-major 32-wide grid, indices 0, 31, 992 and 1023 are the four corners.
  for (std::size_t corner : {0u, 31u, 31u * 32u, 32u * 32u - 1u}) EXPECT_EQ(pixels[corner], kTransparent);
  int drawn = 0;
  for (uint32_t p : pixels) drawn += p != kTransparent;
  // More than 512 of the 1024 pixels must differ from magenta.
  EXPECT_GT(drawn, 32 * 32 / 2) << "the picture fills most of the icon";
}

TEST(ShippedResources, ChooseSectionDialogIsACaptionedBoxWithoutControls) {
  const std::vector<uint8_t> bytes = ResourceBytes(plat::ResTypeDialog, 118);
  plat::DialogTemplate t;
  ASSERT_EQ(plat::DecodeDialogTemplate(bytes.data(), bytes.size(), &t), plat::DlgTemplateOk);
  // ExpectSameDialog compares the whole template: both style words, the 160 x 160 box, the
  // caption, the 8-point System font and an empty control list.
  ExpectSameDialog(t, {0x90C80840, 0x80000000, 0, 0, 160, 160, u"Choose Section", 8, u"System", {}});
}

TEST(ShippedResources, SearchDialogIsAHeadingAnEditAndTheKeyboard) {
  const std::vector<uint8_t> bytes = ResourceBytes(plat::ResTypeDialog, 115);
  plat::DialogTemplate t;
  ASSERT_EQ(plat::DecodeDialogTemplate(bytes.data(), bytes.size(), &t), plat::DlgTemplateOk);
  // All three controls share the child and visible styles.
  constexpr uint32_t kChild = plat::WinStyleChild | plat::WinStyleVisible;
  // The controls must come in order: the centred "Search" heading, edit 1013, then a static
  // showing bitmap 119 at 7,71 with a size of 154 x 95.
  ExpectSameDialog(
      t, {0x90C80840, 0x80000000, 0, 0, 126, 131, u"Tovanel (Vowels)", 8, u"System",
          {{kChild | plat::StaticCenter | plat::StaticNoPrefix, 0, 7, 7, 112, 8, plat::kNoControlId,
            plat::DlgClassStatic, u"", 0, u"Search"},
           {kChild | plat::EditRight | plat::EditAutoHScroll | plat::WinStyleBorder | plat::WinStyleTabStop, 0, 7,
            21, 112, 43, 1013, plat::DlgClassEdit, u"", 0, u""},
           {kChild | plat::StaticBitmap, 0, 7, 71, 154, 95, plat::kNoControlId, plat::DlgClassStatic, u"", 119,
            u""}}});
}

// The search dialog's keyboard: three rows of nine outlined keys of 17 x 25
// from the top left, each with its own letter clear of the outline, and a
// space bar under columns 2..6; nothing else.
TEST(ShippedResources, KeyboardIsTwentySevenLettersAndASpaceBar) {
  // The picture's size in pixels, matching the 154 x 95 the template gives the bitmap control.
  constexpr int32_t kWidth = 154, kHeight = 95;
  const std::vector<uint8_t> dib = ResourceBytes(plat::ResTypeBitmap, 119);
  ASSERT_GE(dib.size(), 40u);
  // In the 40-byte bitmap info header, offset 14 holds the bits-per-pixel word. The size ASSERT
  // above keeps the read inside the header.
  EXPECT_EQ(Word(dib, 14), 1) << "bits a pixel";
  const std::vector<uint32_t> pixels = ResourcePixels(119, kWidth, kHeight);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
  // Only pure black and white may appear, which lets black() test for 0. The ASSERT stops at the
  // first other value.
  for (uint32_t p : pixels) ASSERT_TRUE(p == 0x000000 || p == 0xFFFFFF) << std::hex << p;
  auto black = [&](int32_t x, int32_t y) { return pixels[static_cast<std::size_t>(y * kWidth + x)] == 0; };
  // The box's edges are black (the corners may be rounded off) and the ring
  // just inside them white, so nothing drawn in it touches the outline.
  auto expectBox = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Edge pixels run from left + 1 to right - 1, skipping the corners. The ring is checked two
    // pixels in from each end so rounded corners may touch it. For a key at 0..16, the edge is x
    // 1..15 and the ring x 2..14.
    for (int32_t x = left + 1; x < right; ++x) {
      EXPECT_TRUE(black(x, top) && black(x, bottom)) << "edge at x " << x;
      if (x > left + 1 && x < right - 1) {
        EXPECT_FALSE(black(x, top + 1) || black(x, bottom - 1)) << "ring at x " << x;
      }
    }
    for (int32_t y = top + 1; y < bottom; ++y) {
      EXPECT_TRUE(black(left, y) && black(right, y)) << "edge at y " << y;
      if (y > top + 1 && y < bottom - 1) {
        EXPECT_FALSE(black(left + 1, y) || black(right - 1, y)) << "ring at y " << y;
      }
    }
  };
  // Inside the ring: the letter, which no two keys share.
  auto inside = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<bool> bits;
    // Everything inside the ring, bounds included. A 0..16 key gives 13 x 13 = 169 bits, compared
    // as whole vectors.
    for (int32_t y = top + 2; y <= bottom - 2; ++y)
      for (int32_t x = left + 2; x <= right - 2; ++x) bits.push_back(black(x, y));
    return bits;
  };
  std::vector<std::vector<bool>> letters;
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 9; ++c) {
      SCOPED_TRACE("key row " + std::to_string(r) + " column " + std::to_string(c));
      // Key (r, c) spans x 17c..17c+16 and y 25r..25r+24, so neighbouring boxes abut. For example,
      // r 2, c 8 gives 136,50 to 152,74.
      const int32_t left = 17 * c, top = 25 * r;
      expectBox(left, top, left + 16, top + 24);
      letters.push_back(inside(left, top, left + 16, top + 24));
      // At least six black pixels inside the ring count as a drawn letter.
      EXPECT_GE(std::count(letters.back().begin(), letters.back().end(), true), 6) << "a letter";
    }
  }
  // All pairs of the 27 keys, 351 comparisons, so a repeated letter names both indices.
  for (std::size_t i = 0; i < letters.size(); ++i)
    for (std::size_t j = i + 1; j < letters.size(); ++j) EXPECT_NE(letters[i], letters[j]) << i << " and " << j;
  {
    SCOPED_TRACE("space bar");
    // The bar spans x 34..118, from column 2's left edge (17 × 2) to column 6's right edge (17 × 6
    // + 16), and y 75..94, down to the picture's last row.
    expectBox(34, 75, 118, 94);
    const std::vector<bool> sign = inside(34, 75, 118, 94);
    EXPECT_GT(std::count(sign.begin(), sign.end(), true), 0) << "the space sign";
  }
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      // The keys tile x 0..152 and y 0..74 exactly. What remains white is column 153 above the bar
      // and the areas left and right of the bar below y 75.
      const bool key = x < 153 && y < 75, bar = x >= 34 && x <= 118 && y >= 75;
      if (!key && !bar) {
        EXPECT_FALSE(black(x, y)) << "outside the keys at " << x << "," << y;
      }
    }
  }
}

// What the search dialog's procedure saw once the screen was composed.
struct SearchShot {
  // Owned by the test, which destroys it after the checks.
  plat::Surface* screen = nullptr;  // a copy
  plat::Rect client{};              // the dialog's client area on the screen
  plat::Rect keyboard{};            // where the template puts the picture, on the screen
};
// The dialog procedure writes its results here for the test to read; the test resets it before
// each run.
SearchShot g_shot;

// 0x00RRGGBB as the bitmap's pixels; an impossible value off the screen.
uint32_t ScreenPixel(const plat::Surface* s, int32_t x, int32_t y) {
  // Masking keeps only 24 bits, so 0xFF000000 never matches a real pixel, and any read off the
  // screen counts as differing.
  if (x < 0 || y < 0 || x >= s->width || y >= s->height) return 0xFF000000u;
  return s->pixels[static_cast<std::size_t>(y) * s->width + x] & 0xFFFFFF;
}

// On init it posts MsgUser to itself and returns 1. The capture runs on that later message, once
// the dialog and its controls exist. Every other message returns 0.
intptr_t SearchShotProc(plat::Window w, uint32_t m, uintptr_t, intptr_t) {
  if (m == plat::MsgInitDialog) {
    plat::PostToWindow(w, plat::MsgUser, 0, 0);
    return 1;
  }
  if (m != plat::MsgUser) return 0;
  // The controls paint once the queue is empty, as in the modal loop.
  plat::Message queued;
  while (plat::PollMessage(&queued, nullptr, 0, 0, true)) plat::DeliverMessage(&queued);
  const plat::Surface* screen = plat::ScreenSurface();
  g_shot.screen = plat::CreateSurface(screen->width, screen->height);
  // If the surface could not be created, the copy is skipped and the test's ASSERT on
  // g_shot.screen fails.
  if (g_shot.screen)
    std::copy_n(screen->pixels, static_cast<std::size_t>(screen->width) * screen->height, g_shot.screen->pixels);
  plat::WindowClientRect(w, &g_shot.client);
  // Only the corner is converted to the screen. The next two lines shift right and bottom by that
  // same corner.
  plat::ClientPointToScreen(w, &g_shot.client.left, &g_shot.client.top);
  g_shot.client.right += g_shot.client.left;
  g_shot.client.bottom += g_shot.client.top;
  // The template's position 7,71 is converted from dialog units. The picture's 154 x 95 extent is
  // then added in pixels, its own size.
  plat::Rect k{7, 71, 0, 0};
  plat::DialogUnitsToPixels(w, &k);
  g_shot.keyboard = {g_shot.client.left + k.left, g_shot.client.top + k.top, g_shot.client.left + k.left + 154,
                     g_shot.client.top + k.top + 95};
  // Ending with 7 makes RunDialogResource return 7, which the test checks to know the capture ran.
  plat::EndDialog(w, 7);
  return 1;
}

// Dialog 115 run at 240 x 320: the keyboard is shown whole, at its own size,
// inside the dialog.
TEST(ShippedResources, SearchDialogShowsTheWholeKeyboardAt240By320) {
  plat::PlatformOptions o;
  // A headless 240 x 320 screen, the size named by the golden image.
  o.headless = true;
  o.screenWidth = 240;
  o.screenHeight = 320;
  ASSERT_TRUE(plat::StartScreen(o).ok);
  // Reference pixels for the exact comparison below.
  const std::vector<uint32_t> keyboard = ResourcePixels(119, 154, 95);
  // Reset so that a surface left over from an earlier run cannot pass the null check.
  g_shot = {};
  EXPECT_EQ(plat::RunDialogResource(115, nullptr, SearchShotProc, 0), 7);
  plat::StopScreen();
  ASSERT_NE(g_shot.screen, nullptr);
  const plat::Rect c = g_shot.client, k = g_shot.keyboard;
  // The keyboard's rectangle must lie wholly inside the client area.
  EXPECT_TRUE(k.left >= c.left && k.top >= c.top && k.right <= c.right && k.bottom <= c.bottom)
      << "keyboard " << k.left << "," << k.top << "-" << k.right << "," << k.bottom << " in the client "
      << c.left << "," << c.top << "-" << c.right << "," << c.bottom;
  int differing = 0;
  for (int32_t y = 0; y < 95; ++y)
    for (int32_t x = 0; x < 154; ++x)
      differing += ScreenPixel(g_shot.screen, k.left + x, k.top + y) != keyboard[static_cast<std::size_t>(y * 154 + x)];
  EXPECT_EQ(differing, 0) << "the keyboard's pixels on the screen";
  // Compares the whole captured screen with the stored image named search_240x320.
  ExpectGolden(g_shot.screen, "tests/tools/golden", "search_240x320");
  plat::DestroySurface(g_shot.screen);
  g_shot.screen = nullptr;
}

// The section list's row pictures// The section list's row pictures: 9 x 9, one bit a pixel. The box of the
// plus and the minus is the outline; inside it only the 5-pixel bars
// through the centre are black.
TEST(ShippedResources, RowPicturesAreNineByNineBlackOnWhite) {
  constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
  struct Row {
    uint16_t id;
    bool vertical;    // the plus's bar down the centre column
    bool horizontal;  // the bar along the centre row (plus and minus)
  } const rows[] = {{201, true, true}, {202, false, true}, {203, false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    const std::vector<uint8_t> dib = ResourceBytes(plat::ResTypeBitmap, row.id);
    ASSERT_GE(dib.size(), 40u);
    // The bits-per-pixel word at offset 14 of the info header.
    EXPECT_EQ(Word(dib, 14), 1) << "bits a pixel";
    const std::vector<uint32_t> pixels = ResourcePixels(row.id, 9, 9);
    ASSERT_EQ(pixels.size(), 81u);
    int black = 0;
    for (uint32_t p : pixels) {
      EXPECT_TRUE(p == kBlack || p == kWhite) << std::hex << p;
      black += p == kBlack;
    }
    // The page has no fixed pattern, so only two pixels and a black count are checked.
    if (row.id == 203) {
      // The page: a sheet with its top right corner folded away, text inside.
      EXPECT_EQ(pixels[8], kWhite) << "the folded corner";
      EXPECT_EQ(pixels[8 * 9 + 4], kBlack) << "the sheet's bottom edge";
      // Between 21 and 59 of the 81 pixels are black.
      EXPECT_GT(black, 20);
      EXPECT_LT(black, 60);
      continue;
    }
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 9; ++x) {
        const bool outline = x == 0 || y == 0 || x == 8 || y == 8;
        // Bars cover x or y 2..6 on the centre line, leaving white at 1 and 7 between the bar ends
        // and the outline. The plus then has 32 outline + 5 + 5 - 1 shared centre = 41 black
        // pixels; the minus has 37.
        const bool bar = (row.horizontal && y == 4 && x >= 2 && x <= 6) ||
                         (row.vertical && x == 4 && y >= 2 && y <= 6);
        EXPECT_EQ(pixels[y * 9 + x], outline || bar ? kBlack : kWhite) << x << "," << y;
      }
    }
  }
}

}  // namespace
