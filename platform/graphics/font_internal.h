// The records behind fonts and what the files of the font implementation
// share (font_match.cpp, glyph_cache.cpp, text_draw.cpp,
// harfbuzz_shaping.cpp); nothing outside platform/ includes this.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_internal.h"

namespace plat {

namespace gfx {

// The Hebrew letters run from alef to tav; the shin and sin dots sit over
// the letter's right and left arms.
constexpr char32_t kAlef = 0x05D0;
constexpr char32_t kTav = 0x05EA;
constexpr char32_t kShinDot = 0x05C1;
constexpr char32_t kSinDot = 0x05C2;

}  // namespace gfx

struct Glyph {
  int32_t advance = 0;  // whole pixels, rounded once from FreeType's 26.6 value
  int32_t left = 0;     // coverage origin: right of the pen position
  int32_t top = 0;      // coverage origin: above the baseline
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // width * rows, 0..255
};

// A letter with its marks as HarfBuzz placed them: each glyph of faces[0]
// with its origin in whole pixels from the letter's origin (y up).
struct ShapedGlyph {
  uint32_t index = 0;
  int32_t dx = 0;
  int32_t dy = 0;
  bool base = false;  // the letter, drawn where the cell puts it
  const Glyph* glyph = nullptr;  // in Font::glyphsByIndex (whose nodes stay put), or `own`
  Glyph own;                     // a mark rendered at its anchor's fraction of a pixel
};
struct ShapedCluster {
  bool usable = false;  // every unit has a glyph in faces[0] and a letter carries the marks
  int32_t advance = 0;  // the letter's own advance, as DrawTextInRect centres it
  std::vector<ShapedGlyph> glyphs;
};

struct LoadedFace {
  FT_Face face = nullptr;
  bool embolden = false;  // bold was asked and the face is not bold
  bool oblique = false;   // italic was asked and the face is upright
  std::string file;
  int index = 0;
};

struct Font {
  FontDescription description{};  // what it was made from
  bool stock = false;
  bool wantBold = false;
  bool wantItalic = false;
  bool underline = false;
  std::vector<LoadedFace> faces;  // [0] the matched face, then fallbacks as found
  FT_F26Dot6 emSize = 0;          // pixels per em of faces[0], for the fallbacks
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t aveCharWidth = 0;
  int32_t maxCharWidth = -1;  // measured on first use
  uint8_t charSet = CharSetAnsi;
  int32_t underlineTop = 0;  // below the baseline
  int32_t underlineThickness = 1;
  std::unordered_map<char32_t, Glyph> glyphs;
  // Shaping of letter-with-marks clusters (DrawCluster), made on first use.
  hb_font_t* hb = nullptr;
  int markPositioning = -1;  // -1 not yet asked; 0 no GPOS mark feature for Hebrew; 1 has one
  std::unordered_map<uint64_t, ShapedCluster> clusters;  // by packed units
  std::unordered_map<uint32_t, Glyph> glyphsByIndex;            // glyphs of faces[0] by index
};

namespace gfx {

// ---- Matching (font_match.cpp) ----
// Whether a block of `bytes` can still be had from the process; short of it
// the shortage is noted. Fontconfig and HarfBuzz are called only while it
// can.
bool FontconfigHeadroom(std::size_t bytes);
int32_t RoundPixels(FT_Pos v);  // 26.6 to whole pixels
int FindFallbackFace(Font* font, char32_t c);

// ---- Glyphs (glyph_cache.cpp) ----
bool RenderFromFace(const LoadedFace& f, FT_UInt index, Glyph* g, FT_Pos shiftX = 0);
const Glyph& GlyphFor(Font* font, char32_t c);

// ---- Text (text_draw.cpp) ----
void BlitGlyph(Surface* s, const Glyph& g, int32_t x, int32_t y, uint32_t pixel);
// The left of a line `width` wide in r, as the Dt alignment flags place it.
int32_t AlignedX(const Rect& r, int32_t width, uint32_t flags);
// Notes a call for the draw-text recorder, when one is set.
void Record(DeviceContext* dc, const char16_t* text, int32_t n, const Rect* rect, uint32_t flags);
// DrawTextInRect without the recorder's note; n is the text's length.
int32_t DrawTextUnrecorded(DeviceContext* dc, const char16_t* text, int32_t n, const Rect* rect,
                           uint32_t flags);

// ---- HarfBuzz (harfbuzz_shaping.cpp) ----
// The library's functions the fonts call, looked up when it is opened.

struct HarfBuzz {
  decltype(&::hb_font_destroy) font_destroy = nullptr;
  decltype(&::hb_ft_font_create_referenced) ft_font_create_referenced = nullptr;
  decltype(&::hb_font_get_empty) font_get_empty = nullptr;
  decltype(&::hb_font_get_face) font_get_face = nullptr;
  decltype(&::hb_ot_layout_table_select_script) ot_layout_table_select_script = nullptr;
  decltype(&::hb_ot_layout_language_find_feature) ot_layout_language_find_feature = nullptr;
  decltype(&::hb_buffer_create) buffer_create = nullptr;
  decltype(&::hb_buffer_allocation_successful) buffer_allocation_successful = nullptr;
  decltype(&::hb_buffer_add_utf16) buffer_add_utf16 = nullptr;
  decltype(&::hb_buffer_set_direction) buffer_set_direction = nullptr;
  decltype(&::hb_buffer_set_script) buffer_set_script = nullptr;
  decltype(&::hb_buffer_set_language) buffer_set_language = nullptr;
  decltype(&::hb_language_from_string) language_from_string = nullptr;
  decltype(&::hb_shape) shape = nullptr;
  decltype(&::hb_buffer_get_glyph_infos) buffer_get_glyph_infos = nullptr;
  decltype(&::hb_buffer_get_glyph_positions) buffer_get_glyph_positions = nullptr;
  decltype(&::hb_buffer_destroy) buffer_destroy = nullptr;
};

// Only called where the library has been opened (a font holds an hb font).
const HarfBuzz* Hb();

}  // namespace gfx
}  // namespace plat
