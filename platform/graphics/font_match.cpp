// Fonts: faces matched through fontconfig and sized by FreeType, the font
// records made from them, and the list of installed families. The glyphs
// are in glyph_cache.cpp, text in text_draw.cpp, the shaping of a letter
// with its marks in harfbuzz_shaping.cpp.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/base/text_utf.h"
#include "platform/graphics/font_internal.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_internal.h"

// g++ says ASan is on through a macro; clang (the fuzz targets) through
// __has_feature, which g++ 12 cannot even parse.
#if defined(__SANITIZE_ADDRESS__)
#define TOVANEL_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVANEL_WITH_ASAN 1
#endif
#endif

#if defined(TOVANEL_WITH_ASAN)
// fontconfig leaks a block while parsing its configuration files at start-up
// (inside FcInit, nothing of ours); the library has no frame pointers, so
// only its name identifies the report. Every test binary and fuzz target
// that draws text gets this through here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace plat {

using namespace gfx;

namespace {

// A request for height 0 gets this cell height (ascent + descent), in pixels.
constexpr int32_t kDefaultCellHeight = 16;
// The face an empty face name gets: installed with the project's
// dependencies, and it has Hebrew letters and points.
constexpr char kDefaultFamily[] = "DejaVu Sans";
// Larger requests are clamped: a glyph's coverage grows with the square.
constexpr int32_t kMaxPixelHeight = 1024;

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

// Fontconfig does not survive every failed allocation of its own (some of
// its results are used unchecked inside it), so it is called only while a
// block of this size can still be had: short of that, the call is not made
// and the shortage is noted for the program to report.
// Loading the configuration and the caches takes more than a match.
constexpr std::size_t kFontconfigHeadroom = std::size_t{256} << 10;
constexpr std::size_t kFontconfigInitHeadroom = std::size_t{2} << 20;

}  // namespace

namespace gfx {

bool FontconfigHeadroom(std::size_t bytes) {
  // The C allocator, not MemAlloc: this asks the process, not the program's
  // own bookkeeping.
  void* probe = std::malloc(bytes);
  if (!probe) {
    NoteMemoryShortage();
    return false;
  }
  std::free(probe);
  return true;
}

}  // namespace gfx

namespace {

// Fontconfig, initialised once; false for the whole run when its
// configuration could not be loaded. Every caller goes through here, so
// the headroom is checked before each use.
bool FontconfigReady() {
  static bool tried = false;
  static bool ready = false;
  if (!tried) {
    if (!FontconfigHeadroom(kFontconfigInitHeadroom)) return false;  // tried again next time
    tried = true;
    ready = FcInit() == FcTrue && FcConfigGetCurrent() != nullptr;
  }
  return ready && FontconfigHeadroom(kFontconfigHeadroom);
}

}  // namespace

// ---- Faces ------------------------------------------------------------------

namespace gfx {

int32_t RoundPixels(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

}  // namespace gfx

namespace {

// Sizes a face. A positive height is the cell height: the CELL request
// scales the face so that its ascender minus descender (both in font units)
// spans that many pixels, with the horizontal scale equal to the vertical
// one. A negative height is the em (nominal) size.
bool SizeFace(FT_Face face, int32_t height) {
  if (!FT_IS_SCALABLE(face)) {
    // Bitmap faces: the strike nearest the request.
    if (face->num_fixed_sizes <= 0) return false;
    int32_t want = height == 0 ? kDefaultCellHeight : (height < 0 ? -height : height);
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
      if (std::abs(face->available_sizes[i].height - want) <
          std::abs(face->available_sizes[best].height - want))
        best = i;
    }
    return FT_Select_Size(face, best) == 0;
  }
  FT_Size_RequestRec req{};
  if (height > 0) {
    req.type = FT_SIZE_REQUEST_TYPE_CELL;
    req.height = FT_Long{std::min(height, kMaxPixelHeight)} * 64;
  } else if (height < 0) {
    req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    req.height = FT_Long{height < -kMaxPixelHeight ? kMaxPixelHeight : -height} * 64;
  } else {
    req.type = FT_SIZE_REQUEST_TYPE_CELL;
    req.height = FT_Long{kDefaultCellHeight} * 64;
  }
  // Resolutions of 0 make the sizes 26.6 pixels.
  return FT_Request_Size(face, &req) == 0;
}

// Sizes a fallback face to the same pixels per em as the matched face.
bool SizeFaceToEm(FT_Face face, FT_F26Dot6 emSize) {
  if (!FT_IS_SCALABLE(face)) return SizeFace(face, -static_cast<int32_t>(RoundPixels(emSize)));
  FT_Size_RequestRec req{};
  req.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
  req.height = std::max<FT_F26Dot6>(emSize, 64);
  return FT_Request_Size(face, &req) == 0;
}

// Whether the face's own design is bold or italic, from its tables rather
// than from fontconfig's answer, which may already claim a synthetic style.
bool FaceIsBold(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600) return true;
  return (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}
bool FaceIsItalic(FT_Face face) { return (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0; }

// Opens the face a fontconfig pattern names, marking the styles asked for
// that the face lacks for synthesis.
bool OpenFace(FcPattern* match, bool wantBold, bool wantItalic, LoadedFace* out) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return false;
  int index = 0;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FT_Library lib = Library();
  if (!lib) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, reinterpret_cast<const char*>(file), index, &face) != 0) return false;
  out->face = face;
  out->file = reinterpret_cast<const char*>(file);
  out->index = index;
  out->embolden = wantBold && !FaceIsBold(face);
  out->oblique = wantItalic && !FaceIsItalic(face);
  return true;
}

// The request, substituted as fontconfig's configuration says; null when any
// step fails (each one allocates): a half-made request would match another
// face than the one asked for.
FcPattern* RequestPattern(const std::string& family, bool bold, bool italic, bool hebrew) {
  FcPattern* pat = FcPatternCreate();
  if (!pat) return nullptr;
  bool ok = true;
  if (!family.empty())
    ok = FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  ok = ok && FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  ok = ok && FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (hebrew) ok = ok && FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>("he"));
  ok = ok && FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  if (!ok) {
    FcPatternDestroy(pat);
    return nullptr;
  }
  FcDefaultSubstitute(pat);
  return pat;
}

void ReleaseFaces(Font* font) {
  if (font->hb) {
    Hb()->font_destroy(font->hb);  // before the face it refers to
    font->hb = nullptr;
  }
  for (LoadedFace& f : font->faces) {
    if (f.face) FT_Done_Face(f.face);
  }
  font->faces.clear();
}

bool HasHebrewLetters(FT_Face face) {
  for (char32_t c = kAlef; c <= kTav; ++c) {
    if (FT_Get_Char_Index(face, c) == 0) return false;
  }
  return true;
}

}  // namespace

namespace gfx {

// A face that has `c`, the first fontconfig offers, loaded at the font's size
// (or already loaded); its index in font->faces, -1 when there is none.
int FindFallbackFace(Font* font, char32_t c) {
  if (!FontconfigReady()) return -1;
  FcPattern* pat = RequestPattern(std::string(), font->wantBold, font->wantItalic, false);
  if (!pat) return -1;
  // Without the character in the request the sort would not put the faces
  // that have it first.
  FcCharSet* wanted = FcCharSetCreate();
  const bool asked = wanted && FcCharSetAddChar(wanted, c) &&
                     FcPatternAddCharSet(pat, FC_CHARSET, wanted);
  if (wanted) FcCharSetDestroy(wanted);
  if (!asked) {
    FcPatternDestroy(pat);
    return -1;
  }
  FcResult result = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
  FcPatternDestroy(pat);
  if (!set) return -1;
  if (result != FcResultMatch) {
    FcFontSetDestroy(set);
    return -1;
  }
  int found = -1;
  for (int i = 0; i < set->nfont && found < 0; ++i) {
    FcPattern* candidate = set->fonts[i];
    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &cs) != FcResultMatch || !cs ||
        !FcCharSetHasChar(cs, c))
      continue;
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetString(candidate, FC_FILE, 0, &file);
    FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
    // A face loaded before (the matched one, or a fallback for another
    // character) is not loaded twice.
    int loadedAt = -1;
    for (std::size_t k = 0; k < font->faces.size(); ++k) {
      const LoadedFace& f = font->faces[k];
      if (file && f.file == reinterpret_cast<const char*>(file) && f.index == index)
        loadedAt = static_cast<int>(k);
    }
    if (loadedAt >= 0) {
      if (FT_Get_Char_Index(font->faces[static_cast<std::size_t>(loadedAt)].face, c) != 0)
        found = loadedAt;
      continue;
    }
    LoadedFace face;
    if (!OpenFace(candidate, font->wantBold, font->wantItalic, &face)) continue;
    if (!SizeFaceToEm(face.face, font->emSize) || FT_Get_Char_Index(face.face, c) == 0) {
      FT_Done_Face(face.face);
      continue;
    }
    try {
      font->faces.push_back(std::move(face));
      found = static_cast<int>(font->faces.size()) - 1;
    } catch (const std::bad_alloc&) {
      FT_Done_Face(face.face);
      break;
    }
  }
  FcFontSetDestroy(set);
  return found;
}

}  // namespace gfx

// ---- Font records -----------------------------------------------------------

namespace {

bool InitFont(Font* font, const FontDescription& desc) {
  if (!FontconfigReady() || !Library()) return false;
  font->description = desc;
  std::u16string name;
  for (std::size_t i = 0; i < std::size(desc.faceName) && desc.faceName[i]; ++i)
    name.push_back(desc.faceName[i]);
  std::string family = name.empty() ? std::string(kDefaultFamily) : Utf16ToUtf8(name);
  font->wantBold = desc.weight >= 600;
  font->wantItalic = desc.italic != 0;
  font->underline = desc.underline != 0;
  FcPattern* pat =
      RequestPattern(family, font->wantBold, font->wantItalic, desc.charSet == CharSetHebrew);
  if (!pat) return false;
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  if (result != FcResultMatch) {
    FcPatternDestroy(match);
    return false;
  }
  font->faces.reserve(4);  // so that adding the opened face cannot fail
  LoadedFace face;
  bool opened = OpenFace(match, font->wantBold, font->wantItalic, &face);
  FcPatternDestroy(match);
  if (!opened) return false;
  font->faces.push_back(std::move(face));
  FT_Face f = font->faces[0].face;
  if (!SizeFace(f, desc.height)) return false;

  const FT_Size_Metrics& m = f->size->metrics;
  font->emSize = FT_IS_SCALABLE(f) ? FT_MulFix(f->units_per_EM, m.y_scale) : FT_Pos{m.y_ppem} * 64;
  if (FT_IS_SCALABLE(f)) {
    // From the face's unrounded ascender and descender, so that a cell
    // request gets back the height it asked for.
    font->ascent = RoundPixels(FT_MulFix(f->ascender, m.y_scale));
    font->descent = RoundPixels(-FT_MulFix(f->descender, m.y_scale));
  } else {
    font->ascent = RoundPixels(m.ascender);
    font->descent = RoundPixels(-m.descender);
  }
  if (FT_IS_SCALABLE(f) && f->underline_thickness > 0) {
    const FT_Pos thickness = FT_MulFix(f->underline_thickness, m.y_scale);
    font->underlineThickness = std::max(1, RoundPixels(thickness));
    // underline_position is the centre of the stroke, negative below.
    font->underlineTop = RoundPixels(-FT_MulFix(f->underline_position, m.y_scale) - thickness / 2);
  } else {
    font->underlineThickness = 1;
    font->underlineTop = font->descent / 2;
  }
  // Keep the stroke inside the cell so that it is drawn where the text is.
  font->underlineTop =
      std::clamp(font->underlineTop, 1, std::max(1, font->descent - font->underlineThickness));

  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) {
    font->aveCharWidth = RoundPixels(FT_MulFix(os2->xAvgCharWidth, m.x_scale));
  } else {
    font->aveCharWidth = GlyphFor(font, U'x').advance;
  }
  font->charSet = HasHebrewLetters(f) ? CharSetHebrew : CharSetAnsi;
  return true;
}

// The widest advance among the characters text is written in (ASCII, Latin-1
// and the Hebrew letters) that the face itself has. A face's global maximum
// advance is often a rare wide glyph (a ligature, a dingbat), which would
// make every width estimate too large.
int32_t MaxCharWidth(Font* font) {
  if (font->maxCharWidth >= 0) return font->maxCharWidth;
  static constexpr char32_t kRanges[][2] = {{0x20, 0x7E}, {0xA0, 0xFF}, {kAlef, kTav}};
  int32_t widest = 0;
  FT_Face face = font->faces[0].face;
  for (const auto& range : kRanges) {
    for (char32_t c = range[0]; c <= range[1]; ++c) {
      if (FT_Get_Char_Index(face, c) != 0) widest = std::max(widest, GlyphFor(font, c).advance);
    }
  }
  font->maxCharWidth = widest;
  return widest;
}

Font* g_stockFont = nullptr;

}  // namespace

// ---- Public functions -------------------------------------------------------------

Font* GetStockFont(int index) {
  if (index != StockSystemFont) return nullptr;
  if (!g_stockFont) {
    // Not from MemAlloc: it lives as long as the process and is no leak.
    auto* font = new (std::nothrow) Font;
    if (!font) return nullptr;
    font->stock = true;
    FontDescription desc{};
    desc.weight = FontWeightNormal;
    bool ok = false;
    try {
      ok = InitFont(font, desc);
    } catch (const std::bad_alloc&) {
    }
    if (!ok) {
      ReleaseFaces(font);
      delete font;
      return nullptr;
    }
    g_stockFont = font;
  }
  return g_stockFont;
}

namespace {

// Fonts deleted lately, whole (faces, glyphs, shaping), newest first: a
// list or dialog that opens again in the same face and size takes one back
// instead of matching, loading and rendering its glyphs afresh.
constexpr std::size_t kRetiredFonts = 8;
std::list<Font>& RetiredFonts() {
  // Never destroyed: the fonts' parts are released only on purpose, and at
  // exit they stay reachable rather than lost.
  static auto* retired = new std::list<Font>;
  return *retired;
}

bool SameDescription(const FontDescription& a, const FontDescription& b) {
  return std::equal(std::begin(a.faceName), std::end(a.faceName), std::begin(b.faceName)) &&
         a.height == b.height && a.weight == b.weight && a.italic == b.italic &&
         a.underline == b.underline && a.charSet == b.charSet;
}

// Keeps the font's parts for a later font of the same description; false
// when there is no memory for the note (the parts are then released).
bool Retire(Font* font) {
  std::list<Font>& retired = RetiredFonts();
  try {
    retired.push_front(std::move(*font));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (retired.size() > kRetiredFonts) {
    ReleaseFaces(&retired.back());
    retired.pop_back();
  }
  return true;
}

}  // namespace

Font* CreateFontFromDescription(const FontDescription* desc) {
  if (!desc) return nullptr;
  void* block = MemAlloc(sizeof(Font));
  if (!block) return nullptr;
  std::list<Font>& retired = RetiredFonts();
  for (auto it = retired.begin(); it != retired.end(); ++it) {
    if (!SameDescription(it->description, *desc)) continue;
    Font* font = new (block) Font(std::move(*it));
    retired.erase(it);
    return font;
  }
  Font* font = new (block) Font;
  bool ok = false;
  try {
    ok = InitFont(font, *desc);
  } catch (const std::bad_alloc&) {
  }
  if (!ok) {
    ReleaseFaces(font);
    font->~Font();
    MemFree(block);
    return nullptr;
  }
  return font;
}

void ReleaseRetiredFonts() {
  for (Font& font : RetiredFonts()) ReleaseFaces(&font);
  RetiredFonts().clear();
}

void DeleteFont(Font* font) {
  if (!font || font->stock) return;
  gfx::ForgetFont(font);
  if (!Retire(font)) ReleaseFaces(font);
  font->~Font();
  MemFree(font);
}

bool DescribeFont(const Font* font, FontDescription* desc) {
  if (!font || !desc) return false;
  *desc = font->description;
  return true;
}

int32_t WalkFontFamilies(DeviceContext*, FontFamilyProc proc, intptr_t param) {
  if (!proc) return 0;
  int32_t leftOut = 0;
  for (const FontFamilyInfo& family : EnumerateFontFamilies()) {
    FontDescription desc{};
    if (family.name.size() >= std::size(desc.faceName)) {
      ++leftOut;
      continue;
    }
    std::copy(family.name.begin(), family.name.end(), desc.faceName);
    desc.charSet = family.charSet;
    TextMetrics metrics{};
    metrics.charSet = family.charSet;
    if (proc(&desc, &metrics, FontTypeOutline, param) == 0) break;
  }
  return leftOut;
}

std::vector<FontFamilyInfo> EnumerateFontFamilies() {
  std::vector<FontFamilyInfo> out;
  if (!FontconfigReady()) return out;
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, static_cast<char*>(nullptr));
  FcFontSet* set = (pat && os) ? FcFontList(nullptr, pat, os) : nullptr;
  if (pat) FcPatternDestroy(pat);
  if (os) FcObjectSetDestroy(os);
  if (!set) return out;
  try {
    std::map<std::u16string, bool> families;  // name -> has the Hebrew letters
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family)
        continue;
      bool hebrew = false;
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch && cs) {
        hebrew = true;
        for (char32_t c = kAlef; c <= kTav && hebrew; ++c) hebrew = FcCharSetHasChar(cs, c);
      }
      bool& entry = families[Utf8ToUtf16(reinterpret_cast<const char*>(family))];
      entry = entry || hebrew;
    }
    out.reserve(families.size());
    for (const auto& [name, hebrew] : families)
      out.push_back({name, hebrew ? CharSetHebrew : CharSetAnsi});
  } catch (const std::bad_alloc&) {
    out.clear();
  }
  FcFontSetDestroy(set);
  return out;
}

bool GetTextMetrics(DeviceContext* dc, TextMetrics* metrics) {
  if (!dc || !dc->font || !metrics) return false;
  Font* f = dc->font;
  metrics->height = f->ascent + f->descent;
  metrics->ascent = f->ascent;
  metrics->descent = f->descent;
  metrics->aveCharWidth = f->aveCharWidth;
  metrics->maxCharWidth = MaxCharWidth(f);
  metrics->charSet = f->charSet;
  return true;
}

}  // namespace plat
