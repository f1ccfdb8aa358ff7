// Text: measured and drawn a character at a time, each at the pen and
// advancing it by its own whole-pixel advance, so that measuring and
// drawing always agree; no shaping and no kerning between letters. Lines
// are broken at line ends and wrapped at spaces.
#include <algorithm>
#include <climits>
#include <new>
#include <string>
#include <vector>

#include "platform/base/text_utf.h"
#include "platform/graphics/font_internal.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_internal.h"

namespace plat {

using namespace gfx;

namespace {

std::vector<DrawTextCall>* g_recorder = nullptr;

int32_t TextLength(const char16_t* text, int32_t n) {
  if (!text) return 0;
  if (n >= 0) return n;
  int32_t len = 0;
  while (len < INT32_MAX && text[len]) ++len;
  return len;
}

// The character at text[i] and how many units it takes: a surrogate pair is
// one character, an unpaired surrogate stands for U+FFFD.
struct Item {
  char32_t c;
  bool mnemonic;  // underlined as the marked character of a prefix '&'
};

void DisplayItems(const char16_t* text, int32_t n, bool prefixes, std::vector<Item>* items) {
  items->clear();
  bool marked = false;
  for (int32_t i = 0; i < n;) {
    char32_t c;
    i += DecodeUtf16(text, static_cast<std::size_t>(n), static_cast<std::size_t>(i), &c);
    // "&x" underlines x; "&&" is a literal '&'; a final '&' stays as it is.
    if (prefixes && c == u'&' && !marked && i < n) {
      marked = true;
      continue;
    }
    items->push_back({c, marked && c != u'&'});
    marked = false;
  }
}

void BlendPixel(uint32_t* p, uint32_t colour, uint32_t a) {
  if (a == 0) return;
  if (a == 255) {
    *p = colour;
    return;
  }
  const uint32_t d = *p;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t dc = (d >> shift) & 0xFF, sc = (colour >> shift) & 0xFF;
    out |= ((dc * (255 - a) + sc * a + 127) / 255) << shift;
  }
  *p = out;
}

}  // namespace

namespace gfx {

// Ink is clipped to the surface only (see DrawTextInRect).
void BlitGlyph(Surface* s, const Glyph& g, int32_t x, int32_t y, uint32_t pixel) {
  if (g.width == 0) return;
  Rect box{x, y, x + g.width, y + g.rows};
  if (!gfx::ClipToSurface(s, &box)) return;
  for (int32_t py = box.top; py < box.bottom; ++py) {
    const uint8_t* src = g.coverage.data() + static_cast<std::size_t>(py - y) * g.width;
    uint32_t* dst = s->pixels + static_cast<std::size_t>(py) * s->width;
    for (int32_t px = box.left; px < box.right; ++px) BlendPixel(dst + px, pixel, src[px - x]);
  }
}

}  // namespace gfx

namespace {

struct Line {
  std::size_t begin, end;
  int32_t width;
};

int32_t ItemsWidth(Font* font, const std::vector<Item>& items, std::size_t b, std::size_t e) {
  int64_t w = 0;
  for (std::size_t i = b; i < e; ++i) w += GlyphFor(font, items[i].c).advance;
  return static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX));
}

bool IsHebrewPoint(char32_t c);

// Lines broken at '\n' and wrapped at spaces to maxWidth; a word wider than
// that stands whole on a line of its own, or with `breakWords` is broken
// where it no longer fits, never between a point and its letter.
void WrapLines(Font* font, const std::vector<Item>& items, int32_t maxWidth, bool breakWords,
               std::vector<Line>* lines) {
  std::size_t paraStart = 0;
  for (;;) {
    std::size_t paraEnd = paraStart;
    while (paraEnd < items.size() && items[paraEnd].c != u'\n') ++paraEnd;
    std::size_t lineStart = paraStart;
    for (;;) {
      int64_t width = 0;
      std::size_t lastSpace = SIZE_MAX;
      std::size_t j = lineStart;
      bool inWord = false;
      for (; j < paraEnd; ++j) {
        const char32_t c = items[j].c;
        if (c == u' ') lastSpace = j;
        const int32_t w = GlyphFor(font, c).advance;
        if (c != u' ' && width + w > maxWidth) {
          if (lastSpace != SIZE_MAX && lastSpace > lineStart) break;
          std::size_t at = j;
          while (breakWords && at > lineStart && IsHebrewPoint(items[at - 1].c)) --at;
          if (breakWords && at > lineStart) {
            j = at;
            inWord = true;
            break;
          }
        }
        width += w;
      }
      if (inWord) {
        lines->push_back({lineStart, j, ItemsWidth(font, items, lineStart, j)});
        lineStart = j;
        continue;
      }
      if (j == paraEnd) {
        std::size_t end = paraEnd;
        if (end > lineStart && items[end - 1].c == u'\r') --end;
        lines->push_back({lineStart, end, ItemsWidth(font, items, lineStart, end)});
        break;
      }
      std::size_t end = lastSpace;
      while (end > lineStart && items[end - 1].c == u' ') --end;
      lines->push_back({lineStart, end, ItemsWidth(font, items, lineStart, end)});
      lineStart = lastSpace;
      while (items[lineStart].c == u' ') ++lineStart;  // stops at items[j] at the latest
    }
    if (paraEnd == items.size()) break;
    paraStart = paraEnd + 1;
  }
}

bool IsHebrewPoint(char32_t c) {
  return c >= 0x591 && c <= 0x5C7 && c != 0x5BE && c != 0x5C0 && c != 0x5C3 && c != 0x5C6;
}

// Text is drawn in display order, and in display order a Hebrew point stands
// before (left of) the letter that carries it. Such a point is drawn over the
// next letter, centred by ink on its advance (the shin and sin dots over its
// right and left arms); false when no letter follows.
bool DrawPointOverNext(Surface* s, Font* font, const Glyph& g, const std::vector<Item>& items,
                       std::size_t i, std::size_t end, int32_t pen, int32_t baseline,
                       uint32_t pixel) {
  const char32_t c = items[i].c;
  if (!IsHebrewPoint(c) || g.advance != 0) return false;
  std::size_t j = i + 1;
  while (j < end && IsHebrewPoint(items[j].c)) ++j;
  if (j == end) return false;
  const Glyph& base = GlyphFor(font, items[j].c);
  if (base.advance <= 0) return false;
  int32_t left = pen + (base.advance - g.width) / 2;
  if (c == kShinDot && base.width > 0) left = pen + base.left + base.width - g.width;
  if (c == kSinDot && base.width > 0) left = pen + base.left;
  BlitGlyph(s, g, left, baseline - g.top, pixel);
  return true;
}

void DrawLine(DeviceContext* dc, Surface* s, Font* font, const std::vector<Item>& items,
              const Line& line, int32_t x, int32_t top) {
  const uint32_t pixel = gfx::ToPixel(dc->textColour);
  const int32_t baseline = top + font->ascent;
  int32_t pen = x;
  for (std::size_t i = line.begin; i < line.end; ++i) {
    const Glyph& g = GlyphFor(font, items[i].c);
    if (DrawPointOverNext(s, font, g, items, i, line.end, pen, baseline, pixel)) continue;
    BlitGlyph(s, g, pen + g.left, baseline - g.top, pixel);
    if (items[i].mnemonic && g.advance > 0) {
      gfx::FillPixels(s,
                      Rect{pen, baseline + font->underlineTop, pen + g.advance,
                           baseline + font->underlineTop + font->underlineThickness},
                      pixel);
    }
    pen += g.advance;
  }
  if (font->underline && line.width > 0) {
    gfx::FillPixels(s,
                    Rect{x, baseline + font->underlineTop, x + line.width,
                         baseline + font->underlineTop + font->underlineThickness},
                    pixel);
  }
}

}  // namespace

namespace gfx {

int32_t AlignedX(const Rect& r, int32_t width, uint32_t flags) {
  if (flags & DtCenter) return r.left + (r.right - r.left - width) / 2;
  if (flags & DtRight) return r.right - width;
  return r.left;
}

}  // namespace gfx

bool GetTextExtent(DeviceContext* dc, const char16_t* text, int32_t n, Size* size) {
  return GetTextExtentFit(dc, text, n, INT32_MAX, nullptr, nullptr, size);
}

bool GetTextExtentFit(DeviceContext* dc, const char16_t* text, int32_t n, int32_t maxExtent,
                      int32_t* fit, int32_t* partial, Size* size) {
  if (!dc || !dc->font || (!text && n > 0)) return false;
  Font* font = dc->font;
  n = TextLength(text, n);
  int64_t extent = 0;
  int32_t fitting = 0;
  bool fits = true;
  for (int32_t i = 0; i < n;) {
    char32_t c;
    const int32_t units = DecodeUtf16(text, static_cast<std::size_t>(n), static_cast<std::size_t>(i), &c);
    extent += GlyphFor(font, c).advance;
    const auto clamped = static_cast<int32_t>(std::min<int64_t>(extent, INT32_MAX));
    fits = fits && extent <= maxExtent;
    for (int32_t k = 0; k < units; ++k) {
      if (partial) partial[i + k] = clamped;
      if (fits) ++fitting;
    }
    i += units;
  }
  if (fit) *fit = fitting;
  if (size)
    *size = {static_cast<int32_t>(std::min<int64_t>(extent, INT32_MAX)),
             font->ascent + font->descent};
  return true;
}

namespace gfx {

void Record(DeviceContext* dc, const char16_t* text, int32_t n, const Rect* rect, uint32_t flags) {
  if (!g_recorder) return;
  try {
    g_recorder->push_back({std::u16string(text ? text : u"", static_cast<std::size_t>(n)), *rect,
                           flags, dc->textColour, dc->backMode});
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace gfx

int32_t DrawTextInRect(DeviceContext* dc, const char16_t* text, int32_t n, const Rect* rect,
                       uint32_t flags) {
  if (!dc || !rect) return 0;
  n = TextLength(text, n);
  Record(dc, text, n, rect, flags);
  return DrawTextUnrecorded(dc, text, n, rect, flags);
}

namespace gfx {

int32_t DrawTextUnrecorded(DeviceContext* dc, const char16_t* text, int32_t n, const Rect* rect,
                           uint32_t flags) {
  Font* font = dc->font;
  if (!font) return 0;
  const int32_t height = font->ascent + font->descent;
  try {
    // Ink may overhang the rectangle, as glyphs overhang their advance: a
    // letter drawn in a cell of its own width keeps the dot or stroke that
    // reaches past it. Only the surface clips (windows clip by their own),
    // and a context without one draws nothing.
    Surface* s = gfx::TargetSurface(dc);
    // Kept between calls: a page is drawn one unit a call, and allocating
    // these afresh each time took a tenth of a warm page's painting.
    static std::vector<Item> items;
    static std::vector<Line> lines;
    DisplayItems(text, n, !(flags & DtNoPrefix), &items);
    lines.clear();
    if (flags & DtSingleLine) {
      lines.push_back({0, items.size(), ItemsWidth(font, items, 0, items.size())});
    } else {
      WrapLines(font, items, rect->right - rect->left, (flags & DtBreakLongWords) != 0, &lines);
    }
    int32_t top = rect->top;
    if (flags & DtSingleLine) {
      if (flags & DtBottom)
        top = rect->bottom - height;
      else if (flags & DtVCenter)
        top = rect->top + (rect->bottom - rect->top - height) / 2;
    }
    const Line& first = lines.front();
    if (lines.size() == 1 && first.width == 0 && first.end > first.begin) {
      // Marks alone (a point in its letter's cell): centred by their ink,
      // on the usual baseline.
      int32_t inkL = INT32_MAX, inkR = INT32_MIN;
      for (std::size_t i = first.begin; i < first.end; ++i) {
        const Glyph& g = GlyphFor(font, items[i].c);
        if (g.width == 0) continue;
        inkL = std::min(inkL, g.left);
        inkR = std::max(inkR, g.left + g.width);
      }
      if (inkL < inkR) {
        const int32_t x = rect->left + (rect->right - rect->left - (inkR - inkL)) / 2 - inkL;
        DrawLine(dc, s, font, items, first, x, top);
      }
      return height;
    }
    for (const Line& line : lines) {
      const int32_t x = AlignedX(*rect, line.width, flags);
      if (dc->backMode == BackOpaque)
        gfx::FillPixels(s, Rect{x, top, x + line.width, top + height}, gfx::ToPixel(dc->backColour));
      DrawLine(dc, s, font, items, line, x, top);
      top += height;
    }
    return height * static_cast<int32_t>(lines.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace gfx

void SetDrawTextRecorder(std::vector<DrawTextCall>* sink) { g_recorder = sink; }

}  // namespace plat
