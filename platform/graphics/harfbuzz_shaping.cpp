// A letter with its marks (DrawCluster): where the face positions marks by
// its anchors, HarfBuzz, over the same FreeType face, places them; else each
// piece is drawn in its own cell. HarfBuzz is opened on first use.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <dlfcn.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "platform/graphics/font_internal.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_internal.h"

namespace plat {

using namespace gfx;

// ---- HarfBuzz, opened on first use ------------------------------------------------

namespace {

// HarfBuzz is opened when the first cluster is drawn, not linked: the
// libraries it brings (GLib) abort the process when an allocation fails in
// their initialisers, so they are loaded only while a block of this size can
// still be had (short of it, marks keep the rule of faces without anchors).
constexpr std::size_t kHarfBuzzHeadroom = std::size_t{4} << 20;

template <typename F>
bool Symbol(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

// The library's functions; null when it cannot be opened (then for the
// whole run) or memory is short (then tried again next time).
const HarfBuzz* OpenHarfBuzz() {
  static HarfBuzz hb;
  static int state = 0;  // 0 not yet, 1 open, -1 cannot be opened
  if (state != 0) return state > 0 ? &hb : nullptr;
  if (!FontconfigHeadroom(kHarfBuzzHeadroom)) return nullptr;
  void* lib = dlopen("libharfbuzz.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    state = -1;
    return nullptr;
  }
  const bool all =
      Symbol(lib, "hb_font_destroy", &hb.font_destroy) &&
      Symbol(lib, "hb_ft_font_create_referenced", &hb.ft_font_create_referenced) &&
      Symbol(lib, "hb_font_get_empty", &hb.font_get_empty) &&
      Symbol(lib, "hb_font_get_face", &hb.font_get_face) &&
      Symbol(lib, "hb_ot_layout_table_select_script", &hb.ot_layout_table_select_script) &&
      Symbol(lib, "hb_ot_layout_language_find_feature", &hb.ot_layout_language_find_feature) &&
      Symbol(lib, "hb_buffer_create", &hb.buffer_create) &&
      Symbol(lib, "hb_buffer_allocation_successful", &hb.buffer_allocation_successful) &&
      Symbol(lib, "hb_buffer_add_utf16", &hb.buffer_add_utf16) &&
      Symbol(lib, "hb_buffer_set_direction", &hb.buffer_set_direction) &&
      Symbol(lib, "hb_buffer_set_script", &hb.buffer_set_script) &&
      Symbol(lib, "hb_buffer_set_language", &hb.buffer_set_language) &&
      Symbol(lib, "hb_language_from_string", &hb.language_from_string) &&
      Symbol(lib, "hb_shape", &hb.shape) &&
      Symbol(lib, "hb_buffer_get_glyph_infos", &hb.buffer_get_glyph_infos) &&
      Symbol(lib, "hb_buffer_get_glyph_positions", &hb.buffer_get_glyph_positions) &&
      Symbol(lib, "hb_buffer_destroy", &hb.buffer_destroy) &&
      true;
  state = all ? 1 : -1;
  return all ? &hb : nullptr;
}

}  // namespace

namespace gfx {

// Only called where OpenHarfBuzz has succeeded.
const HarfBuzz* Hb() { return OpenHarfBuzz(); }

}  // namespace gfx

// ---- Clusters: a letter with its marks -------------------------------------------

namespace {

std::vector<GlyphInk>* g_inkRecorder = nullptr;

bool IsHebrewLetter(char32_t c) { return (c >= kAlef && c <= kTav) || (c >= 0xFB1D && c <= 0xFB4F); }
bool IsFinalKaf(char32_t c) { return c == 0x05DA || c == 0xFB3A; }
// The vowels written under a letter: sheva, the hatafs, hiriq, tsere, segol,
// patah, qamats, qubuts.
bool IsVowelBelow(char32_t c) { return (c >= 0x05B0 && c <= 0x05B8) || c == 0x05BB; }

hb_font_t* HbFont(Font* font) {
  if (font->hb) return font->hb;
  if (!OpenHarfBuzz()) return nullptr;
  if (font->faces.empty() || !font->faces[0].face || !FT_IS_SCALABLE(font->faces[0].face))
    return nullptr;
  hb_font_t* hb = Hb()->ft_font_create_referenced(font->faces[0].face);
  if (!hb || hb == Hb()->font_get_empty()) return nullptr;
  font->hb = hb;
  return hb;
}

// Whether the face positions marks itself: a GPOS 'mark' feature in the
// script HarfBuzz shapes Hebrew with (hebr, else the default script).
bool MarkPositioning(Font* font) {
  if (font->markPositioning >= 0) return font->markPositioning == 1;
  hb_font_t* hb = HbFont(font);
  if (!hb) return false;  // asked again next time: memory may have been short
  font->markPositioning = 0;
  hb_face_t* face = Hb()->font_get_face(hb);
  const hb_tag_t hebrew[] = {HB_TAG('h', 'e', 'b', 'r')};
  unsigned int script = 0;
  hb_tag_t chosen = HB_TAG_NONE;
  Hb()->ot_layout_table_select_script(face, HB_OT_TAG_GPOS, 1, hebrew, &script, &chosen);
  if (chosen != hebrew[0] && chosen != HB_OT_TAG_DEFAULT_SCRIPT && chosen != HB_TAG('d', 'f', 'l', 't'))
    return false;
  unsigned int feature = 0;
  if (Hb()->ot_layout_language_find_feature(face, HB_OT_TAG_GPOS, script,
                                         HB_OT_LAYOUT_DEFAULT_LANGUAGE_INDEX,
                                         HB_TAG('m', 'a', 'r', 'k'), &feature))
    font->markPositioning = 1;
  return font->markPositioning == 1;
}

const Glyph& GlyphByIndex(Font* font, uint32_t index) {
  auto it = font->glyphsByIndex.find(index);
  if (it != font->glyphsByIndex.end()) return it->second;
  Glyph g;
  if (!RenderFromFace(font->faces[0], index, &g)) g = Glyph{};
  return font->glyphsByIndex.emplace(index, std::move(g)).first->second;
}

// The cluster shaped right to left as Hebrew; cached by its units.
const ShapedCluster& ShapeCluster(Font* font, const char16_t* units, int n, uint64_t key) {
  auto it = font->clusters.find(key);
  if (it != font->clusters.end()) return it->second;
  ShapedCluster sc;
  hb_font_t* hb = HbFont(font);
  hb_buffer_t* buf = hb ? Hb()->buffer_create() : nullptr;
  if (buf && Hb()->buffer_allocation_successful(buf)) {
    Hb()->buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(units), n, 0, n);
    Hb()->buffer_set_direction(buf, HB_DIRECTION_RTL);
    Hb()->buffer_set_script(buf, HB_SCRIPT_HEBREW);
    Hb()->buffer_set_language(buf, Hb()->language_from_string("he", -1));
    Hb()->shape(hb, buf, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = Hb()->buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = Hb()->buffer_get_glyph_positions(buf, nullptr);
    struct At {
      uint32_t index;
      hb_position_t x, y;
      bool advances;
    };
    std::vector<At> at;
    hb_position_t penX = 0, penY = 0;
    bool missing = count == 0;
    for (unsigned int i = 0; i < count; ++i) {
      if (info[i].codepoint == 0) missing = true;
      at.push_back({info[i].codepoint, penX + pos[i].x_offset, penY + pos[i].y_offset,
                    pos[i].x_advance != 0});
      penX += pos[i].x_advance;
      penY += pos[i].y_advance;
    }
    // The letter: the one glyph that advances.
    int base = -1, advancing = 0;
    for (std::size_t i = 0; i < at.size(); ++i) {
      if (at[i].advances) {
        ++advancing;
        if (base < 0) base = static_cast<int>(i);
      }
    }
    if (!missing && advancing == 1) {
      const At& b = at[static_cast<std::size_t>(base)];
      sc.glyphs.resize(at.size());
      for (std::size_t i = 0; i < at.size(); ++i) {
        ShapedGlyph& sg = sc.glyphs[i];
        sg.index = at[i].index;
        sg.base = static_cast<int>(i) == base;
        // Whole pixels to the left of the mark's place, and the fraction
        // rendered into the mark itself: marks are placed as finely as the
        // face's anchors say, not to the nearest pixel.
        const hb_position_t x = at[i].x - b.x;
        sg.dx = static_cast<int32_t>(x >> 6);
        sg.dy = RoundPixels(at[i].y - b.y);
        if (!sg.base && (x & 63) != 0 && RenderFromFace(font->faces[0], sg.index, &sg.own, x & 63)) {
          sg.glyph = &sg.own;
        } else {
          sg.dx = RoundPixels(x);
          sg.glyph = &GlyphByIndex(font, sg.index);
        }
      }
      sc.advance = GlyphFor(font, units[0]).advance;
      sc.usable = true;
    }
  }
  if (buf) Hb()->buffer_destroy(buf);
  return font->clusters.emplace(key, std::move(sc)).first->second;
}

// What the ink recorder notes of a glyph about to be blitted.
struct InkContext {
  uint32_t index = 0;
  char32_t unit = 0;
  int32_t originX = 0, originY = 0;
  bool base = false;
};

void BlitNoted(Surface* s, const Glyph& g, int32_t x, int32_t y, uint32_t pixel,
               const InkContext& ctx) {
  BlitGlyph(s, g, x, y, pixel);
  if (!g_inkRecorder || g.width == 0) return;
  // The box of the pixels the glyph inks, not of its bitmap, which may hold
  // blank rows and columns.
  Rect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t row = 0; row < g.rows; ++row) {
    for (int32_t col = 0; col < g.width; ++col) {
      if (g.coverage[static_cast<std::size_t>(row) * g.width + col] == 0) continue;
      ink.left = std::min(ink.left, x + col);
      ink.right = std::max(ink.right, x + col + 1);
      ink.top = std::min(ink.top, y + row);
      ink.bottom = std::max(ink.bottom, y + row + 1);
    }
  }
  if (ink.left > ink.right) return;
  try {
    g_inkRecorder->push_back({ctx.index, ctx.unit, (ink.left + ink.right) / 2.0,
                              (ink.top + ink.bottom) / 2.0, ink, ctx.originX, ctx.originY,
                              ctx.base});
  } catch (const std::bad_alloc&) {
  }
}

uint32_t IndexOf(Font* font, char32_t c) {
  return font->faces.empty() ? 0 : FT_Get_Char_Index(font->faces[0].face, c);
}

// The top of a single line of text in r, as DrawTextInRect places it.
int32_t LineTop(const Rect& r, int32_t height, uint32_t flags) {
  if (flags & DtBottom) return r.bottom - height;
  if (flags & DtVCenter) return r.top + (r.bottom - r.top - height) / 2;
  return r.top;
}

// A piece drawn alone as DrawTextInRect draws it, the ink noted.
void DrawPiece(DeviceContext* dc, const ClusterPiece& p, uint32_t flags, bool base) {
  if (!g_inkRecorder) {
    DrawTextUnrecorded(dc, &p.unit, 1, &p.rect, flags);
    return;
  }
  // The same placement as DrawTextUnrecorded for one unit, with the ink noted.
  Font* font = dc->font;
  Surface* s = gfx::TargetSurface(dc);
  const Glyph& g = GlyphFor(font, p.unit);
  const int32_t top = LineTop(p.rect, font->ascent + font->descent, flags);
  const int32_t baseline = top + font->ascent;
  int32_t x;
  if (g.advance == 0) {
    if (g.width == 0) return;
    x = p.rect.left + (p.rect.right - p.rect.left - g.width) / 2 - g.left;
  } else {
    x = AlignedX(p.rect, g.advance, flags);
    if (dc->backMode == BackOpaque)
      gfx::FillPixels(s, Rect{x, top, x + g.advance, top + font->ascent + font->descent},
                      gfx::ToPixel(dc->backColour));
  }
  InkContext ctx{IndexOf(font, p.unit), p.unit, x, baseline, base};
  BlitNoted(s, g, x + g.left, baseline - g.top, gfx::ToPixel(dc->textColour), ctx);
}

// A faces without mark positioning: a vowel under a final kaf goes inside
// the letter, centred between the letter's left edge and its stem, and
// vertically on the middle of the letter's ink.
void DrawKafVowel(DeviceContext* dc, const ClusterPiece& vowel, const ClusterPiece& kaf,
                  uint32_t flags) {
  Font* font = dc->font;
  const Glyph& g = GlyphFor(font, vowel.unit);
  const Glyph& k = GlyphFor(font, kaf.unit);
  if (g.width == 0 || k.width == 0 || k.rows == 0) {
    DrawPiece(dc, vowel, flags, false);
    return;
  }
  const int32_t top = LineTop(kaf.rect, font->ascent + font->descent, flags);
  const int32_t baseline = top + font->ascent;
  const int32_t kx = AlignedX(kaf.rect, k.advance, flags);
  // The stem: the leftmost ink below the baseline (only the stem descends).
  int32_t stem = k.width;
  for (int32_t row = std::max(0, k.top + 2); row < k.rows; ++row) {
    const uint8_t* line = k.coverage.data() + static_cast<std::size_t>(row) * k.width;
    for (int32_t col = 0; col < stem; ++col) {
      if (line[col] >= 128) {
        stem = col;
        break;
      }
    }
  }
  if (stem < g.width) stem = k.width;  // no room beside the stem: the whole ink
  const int32_t inkLeft = kx + k.left;
  const int32_t x = inkLeft + (stem - g.width) / 2;
  const int32_t inkTop = baseline - k.top;
  const int32_t y = (2 * inkTop + k.rows - g.rows) / 2;
  InkContext ctx{IndexOf(font, vowel.unit), vowel.unit, kx, baseline, false};
  BlitNoted(gfx::TargetSurface(dc), g, x, y, gfx::ToPixel(dc->textColour), ctx);
}

constexpr int kMaxClusterUnits = 4;

}  // namespace

void DrawCluster(DeviceContext* dc, const ClusterPiece* pieces, int32_t n, int32_t base,
                 uint32_t flags) {
  if (!dc || !pieces || n <= 0) return;
  for (int32_t i = 0; i < n; ++i) Record(dc, &pieces[i].unit, 1, &pieces[i].rect, flags);
  Font* font = dc->font;
  if (!font) return;
  if (base < 0 || base >= n) base = -1;
  try {
    const char32_t letter = base >= 0 ? pieces[base].unit : 0;
    if (base >= 0 && n >= 2 && n <= kMaxClusterUnits && IsHebrewLetter(letter) &&
        MarkPositioning(font)) {
      // The letter first, then its marks in the order given.
      char16_t units[kMaxClusterUnits];
      uint64_t key = 0;
      int k = 0;
      units[k++] = pieces[base].unit;
      for (int32_t i = 0; i < n; ++i) {
        if (i != base) units[k++] = pieces[i].unit;
      }
      for (int i = 0; i < k; ++i) key |= static_cast<uint64_t>(units[i]) << (16 * i);
      const ShapedCluster& sc = ShapeCluster(font, units, k, key);
      if (sc.usable) {
        Surface* s = gfx::TargetSurface(dc);
        const Rect& r = pieces[base].rect;
        const int32_t height = font->ascent + font->descent;
        const int32_t top = LineTop(r, height, flags);
        const int32_t baseline = top + font->ascent;
        const int32_t advance = sc.advance;
        const int32_t x = AlignedX(r, advance, flags);
        if (dc->backMode == BackOpaque)
          gfx::FillPixels(s, Rect{x, top, x + advance, top + height}, gfx::ToPixel(dc->backColour));
        const uint32_t pixel = gfx::ToPixel(dc->textColour);
        for (const ShapedGlyph& sg : sc.glyphs) {
          const Glyph& g = *sg.glyph;
          InkContext ctx{sg.index, sg.base ? letter : 0, x, baseline, sg.base};
          BlitNoted(s, g, x + sg.dx + g.left, baseline - sg.dy - g.top, pixel, ctx);
        }
        return;
      }
    }
    // Today's rule: each piece centred in its own cell; a vowel under a
    // final kaf inside the letter.
    const bool kaf = base >= 0 && IsFinalKaf(letter);
    for (int32_t i = 0; i < n; ++i) {
      if (kaf && i != base && IsVowelBelow(pieces[i].unit)) {
        DrawKafVowel(dc, pieces[i], pieces[base], flags);
      } else {
        DrawPiece(dc, pieces[i], flags, i == base);
      }
    }
  } catch (const std::bad_alloc&) {
  }
}

bool FontHasMarkPositioning(DeviceContext* dc) {
  if (!dc || !dc->font) return false;
  try {
    return MarkPositioning(dc->font);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool FontHasCharacter(DeviceContext* dc, char32_t c) {
  if (!dc || !dc->font || dc->font->faces.empty()) return false;
  return FT_Get_Char_Index(dc->font->faces[0].face, c) != 0;
}

void SetGlyphInkRecorder(std::vector<GlyphInk>* sink) { g_inkRecorder = sink; }

}  // namespace plat
