// Glyphs: rendered by FreeType into 8-bit coverage once per character and
// font, from the matched face, a fallback face, or composed from a
// presentation form's decomposition.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "platform/base/presentation_forms.h"
#include "platform/graphics/font_internal.h"

namespace plat {

using namespace gfx;

namespace {

// Light hinting keeps the outlines' shapes and only snaps vertically, the
// best fit for small pointed text.
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT;

bool CopyCoverage(const FT_Bitmap& bm, Glyph* g) {
  g->width = static_cast<int32_t>(bm.width);
  g->rows = static_cast<int32_t>(bm.rows);
  if (g->width == 0 || g->rows == 0) {
    g->width = g->rows = 0;
    return true;
  }
  g->coverage.assign(static_cast<std::size_t>(g->width) * g->rows, 0);
  const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
  for (int32_t r = 0; r < g->rows; ++r) {
    // A negative pitch stores the rows bottom first.
    const uint8_t* row =
        bm.buffer + static_cast<std::size_t>(bm.pitch < 0 ? g->rows - 1 - r : r) * pitch;
    uint8_t* out = g->coverage.data() + static_cast<std::size_t>(r) * g->width;
    for (int32_t x = 0; x < g->width; ++x) {
      switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
          out[x] = bm.num_grays == 256
                       ? row[x]
                       : static_cast<uint8_t>(row[x] * 255 / std::max(1, bm.num_grays - 1));
          break;
        case FT_PIXEL_MODE_MONO:
          out[x] = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
          break;
        case FT_PIXEL_MODE_BGRA:
          out[x] = row[x * 4 + 3];
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace

namespace gfx {

// shiftX (26.6, 0..63): the outline moved right by that fraction of a pixel
// before rendering, for a mark whose anchor falls between pixels.
bool RenderFromFace(const LoadedFace& f, FT_UInt index, Glyph* g, FT_Pos shiftX) {
  FT_Face face = f.face;
  if (FT_Load_Glyph(face, index, kLoadFlags) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (f.embolden) FT_GlyphSlot_Embolden(slot);
    if (f.oblique) FT_GlyphSlot_Oblique(slot);
    if (shiftX != 0) FT_Outline_Translate(&slot->outline, shiftX, 0);
  }
  g->advance = RoundPixels(slot->advance.x);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_LIGHT) != 0)
    return false;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  return CopyCoverage(slot->bitmap, g);
}

}  // namespace gfx

namespace {

const Glyph& EmptyGlyph() {
  static const Glyph empty;
  return empty;
}

// The base letter with its marks over it. Marks are centred by ink on the
// base's advance, except the shin and sin dots, which sit over the letter's
// right and left arms: centring them would make shin and sin alike.
bool Compose(Font* font, const HebrewDecomposition& d, Glyph* out) {
  const Glyph& base = GlyphFor(font, d.units[0]);
  if (base.advance == 0 && base.width == 0) return false;
  struct Placed {
    const Glyph* g;
    int32_t left;
  };
  Placed placed[3] = {{&base, base.left}};
  int count = 1;
  for (int i = 1; i < 3 && d.units[i]; ++i) {
    const Glyph& mark = GlyphFor(font, d.units[i]);
    if (mark.width == 0) continue;
    int32_t left = (base.advance - mark.width) / 2;
    if (d.units[i] == kShinDot && base.width > 0) left = base.left + base.width - mark.width;
    if (d.units[i] == kSinDot && base.width > 0) left = base.left;
    placed[count++] = {&mark, left};
  }
  int32_t l = INT32_MAX, t = INT32_MIN, r = INT32_MIN, b = INT32_MAX;  // t, b: above baseline
  for (int i = 0; i < count; ++i) {
    const Glyph& g = *placed[i].g;
    if (g.width == 0) continue;
    l = std::min(l, placed[i].left);
    r = std::max(r, placed[i].left + g.width);
    t = std::max(t, g.top);
    b = std::min(b, g.top - g.rows);
  }
  out->advance = base.advance;
  if (l >= r) return true;
  out->left = l;
  out->top = t;
  out->width = r - l;
  out->rows = t - b;
  out->coverage.assign(static_cast<std::size_t>(out->width) * out->rows, 0);
  for (int i = 0; i < count; ++i) {
    const Glyph& g = *placed[i].g;
    for (int32_t y = 0; y < g.rows; ++y) {
      uint8_t* dst = out->coverage.data() + static_cast<std::size_t>(t - g.top + y) * out->width +
                     (placed[i].left - l);
      const uint8_t* src = g.coverage.data() + static_cast<std::size_t>(y) * g.width;
      for (int32_t x = 0; x < g.width; ++x) dst[x] = std::max(dst[x], src[x]);
    }
  }
  return true;
}

}  // namespace

namespace gfx {

// The cached glyph of `c`: from the first face that has it, else a fallback
// face, else composed from its decomposition. A character nobody has is
// drawn as nothing, never as an empty box.
const Glyph& GlyphFor(Font* font, char32_t c) {
  auto it = font->glyphs.find(c);
  if (it != font->glyphs.end()) return it->second;
  try {
    Glyph g;
    bool done = false;
    if (c >= 0x20 && !(c >= 0x7F && c < 0xA0)) {
      // Only the matched face is asked directly; which other face supplies
      // a character is fontconfig's choice.
      const FT_UInt index = FT_Get_Char_Index(font->faces[0].face, c);
      if (index != 0) done = RenderFromFace(font->faces[0], index, &g);
      if (!done) {
        int fallback = FindFallbackFace(font, c);
        if (fallback >= 0) {
          const LoadedFace& f = font->faces[static_cast<std::size_t>(fallback)];
          done = RenderFromFace(f, FT_Get_Char_Index(f.face, c), &g);
        }
      }
      if (!done) {
        if (const HebrewDecomposition* d = FindPresentationForm(c)) done = Compose(font, *d, &g);
      }
    }
    if (!done) g = Glyph{};
    return font->glyphs.emplace(c, std::move(g)).first->second;
  } catch (const std::bad_alloc&) {
    return EmptyGlyph();
  }
}

}  // namespace gfx

}  // namespace plat
