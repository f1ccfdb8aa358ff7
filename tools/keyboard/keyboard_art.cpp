#include "tools/keyboard/keyboard_art.h"

#include <algorithm>
#include <cstddef>

#include "codec/mapping/article_code.h"
#include "platform/graphics/graphics.h"

char16_t KeyLetter(int32_t row, int32_t column) {
  const int32_t position = (row + 1) * kKeyColumns - column;
  const auto code = static_cast<uint8_t>(kKeyOrder[position - 1]);
  return UnicodeMap[code - kFirstMappedCode].first;
}

namespace {

constexpr int32_t kLetterEm = 16;  // pixels; the finals' tails still fit the key
constexpr int32_t kLetterWeight = plat::FontWeightBold;  // thin strokes break up at 1 bit
// Anti-aliased edges darker than this become ink: thin strokes survive, the
// faint fringe does not.
constexpr int32_t kInkThreshold = 150;

// The space bar under columns 2..6, and the open box drawn on it.
constexpr int32_t kBarLeft = 2 * kKeyWidth, kBarRight = 7 * kKeyWidth - 1;
constexpr int32_t kBarTop = kKeyRows * kKeyHeight, kBarBottom = kKeyboardHeight - 1;

void Outline(plat::Surface* s, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The corners are left white, which reads as a rounded key.
  for (int32_t x = left + 1; x < right; ++x) {
    s->pixels[static_cast<std::size_t>(top) * s->width + x] = 0;
    s->pixels[static_cast<std::size_t>(bottom) * s->width + x] = 0;
  }
  for (int32_t y = top + 1; y < bottom; ++y) {
    s->pixels[static_cast<std::size_t>(y) * s->width + left] = 0;
    s->pixels[static_cast<std::size_t>(y) * s->width + right] = 0;
  }
}

void Line(plat::Surface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) s->pixels[static_cast<std::size_t>(y) * s->width + x] = 0;
}

// Draws every key's letter into `s`, its line box centred in the key and
// moved down by `shift` pixels.
void DrawLetters(plat::Surface* s, plat::Font* font, int32_t shift) {
  plat::DeviceContext* dc = plat::CreateSurfaceDC(s);
  if (!dc) return;
  plat::SelectFont(dc, font);
  plat::SetBackMode(dc, plat::BackTransparent);
  for (int32_t r = 0; r < kKeyRows; ++r) {
    for (int32_t c = 0; c < kKeyColumns; ++c) {
      const int32_t left = c * kKeyWidth, top = r * kKeyHeight + shift;
      const char16_t letter = KeyLetter(r, c);
      const plat::Rect inside{left + 1, top + 1, left + kKeyWidth - 1, top + kKeyHeight - 1};
      plat::DrawTextInRect(dc, &letter, 1, &inside,
                           plat::DtCenter | plat::DtVCenter | plat::DtSingleLine | plat::DtNoPrefix);
    }
  }
  plat::DeleteDC(dc);
}

bool Inked(const plat::Surface* s, int32_t x, int32_t y) {
  const uint32_t p = s->pixels[static_cast<std::size_t>(y) * s->width + x];
  return static_cast<int32_t>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 < kInkThreshold;
}

}  // namespace

bool DrawKeyboard(const char16_t* face, KeyboardPicture* out) {
  plat::FontDescription desc{};
  std::copy_n(face, std::min<std::size_t>(std::char_traits<char16_t>::length(face), 31), desc.faceName);
  desc.height = -kLetterEm;
  desc.weight = kLetterWeight;
  desc.charSet = plat::CharSetHebrew;
  plat::Font* font = plat::CreateFontFromDescription(&desc);
  plat::Surface* s = font ? plat::CreateSurface(kKeyboardWidth, kKeyboardHeight) : nullptr;
  if (!s) {
    if (font) plat::DeleteFont(font);
    return false;
  }
  // The letters share a baseline; the band from the tallest letter's top to
  // the deepest tail is centred in the keys, so that none looks pushed up.
  DrawLetters(s, font, 0);
  int32_t highest = kKeyHeight, lowest = -1;
  for (int32_t y = 0; y < kKeyRows * kKeyHeight; ++y) {
    for (int32_t x = 0; x < s->width; ++x) {
      if (!Inked(s, x, y)) continue;
      highest = std::min(highest, y % kKeyHeight);
      lowest = std::max(lowest, y % kKeyHeight);
    }
  }
  const int32_t shift = lowest < 0 ? 0 : (kKeyHeight - 1 - highest - lowest) / 2;
  std::fill(s->pixels, s->pixels + static_cast<std::size_t>(s->width) * s->height, 0xFFFFFFu);
  DrawLetters(s, font, shift);
  plat::DeleteFont(font);

  // Cut to black and white before the outlines, which are black already.
  for (int32_t y = 0; y < s->height; ++y)
    for (int32_t x = 0; x < s->width; ++x)
      s->pixels[static_cast<std::size_t>(y) * s->width + x] = Inked(s, x, y) ? 0 : 0xFFFFFF;
  for (int32_t r = 0; r < kKeyRows; ++r)
    for (int32_t c = 0; c < kKeyColumns; ++c)
      Outline(s, c * kKeyWidth, r * kKeyHeight, c * kKeyWidth + kKeyWidth - 1, r * kKeyHeight + kKeyHeight - 1);
  Outline(s, kBarLeft, kBarTop, kBarRight, kBarBottom);
  // The space sign: a shallow open box in the middle of the bar.
  const int32_t mid = (kBarLeft + kBarRight) / 2, base = kBarTop + 13;
  Line(s, mid - 10, base, mid + 10, base);
  Line(s, mid - 10, base - 4, mid - 10, base);
  Line(s, mid + 10, base - 4, mid + 10, base);

  out->width = s->width;
  out->height = s->height;
  out->ink.assign(static_cast<std::size_t>(s->width) * s->height, 0);
  for (std::size_t i = 0; i < out->ink.size(); ++i) out->ink[i] = s->pixels[i] == 0;
  plat::DestroySurface(s);
  return true;
}

std::string KeyboardArt(const KeyboardPicture& picture) {
  std::string art =
      "# Bitmap 119: the search dialog's keyboard, 1 bit a pixel. Made by\n"
      "# tovanel-keyboard (tools/keyboard); remade, not edited by hand.\n"
      "# Keys run right to left, alef at the top right; the space bar below.\n";
  art += "size " + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n";
  art += "colour . 255 255 255\ncolour k 0 0 0\npicture\n";
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x)
      art += picture.ink[static_cast<std::size_t>(y) * picture.width + x] ? 'k' : '.';
    art += '\n';
  }
  return art;
}
