// Where the reader puts a letter's vowel points and dots, measured against
// Pango (HarfBuzz) in the same face: Pango stands in for the type designer.
// Every distinct letter-with-marks cluster of the twelve articles is drawn
// by the glyph path (DrawGlyphs) and laid out by Pango at 24 px; each mark's
// ink centre, taken from its letter's origin, is compared. The goal: within
// 1 pixel (the distance between the two centres) for at least 99% of the
// clusters in a face that positions marks itself.
//
// `make test` measures Frank Ruehl CLM and Ezra SIL. With
// TOVANEL_MARK_FACES=all every installed face with the Hebrew letters is
// measured and the table printed (faces without mark positioning are
// reported, not judged).
#include <pango/pangoft2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/glyphs/glyph_drawing.h"
#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "content/text_resource.h"
#include "platform/base/memory.h"
#include "platform/base/text_utf.h"
#include "view/fonts/font_cache.h"

namespace {

// The glyph path draws in Unicode mode.
constexpr TextMode kGlyphMode{kAsciiBaseUnicode, false};

constexpr int32_t kEm = 24;

bool IsLetterCode(uint8_t c) { return (c >= 16 && c <= 20) || (c >= 65 && c <= 90) || (c >= 97 && c <= 123); }
bool HasOwnMarks(uint8_t c) { return (c >= 16 && c <= 20) || (c >= 65 && c <= 90); }

// Every distinct cluster of the articles, in stored order: the points
// (stored left of their letter) and then the letter.
std::set<std::vector<uint8_t>> ArticleClusters() {
  std::set<std::vector<uint8_t>> out;
  for (int32_t a = 1; a <= kArticleCount; ++a) {
    TextBuffer t = LoadTextResource(a, nullptr);
    if (!t.bytes) continue;
    ParagraphRecord r{};
    for (uint32_t off = 0; ReadRecord(t.bytes, t.length, off, &r); off = r.next) {
      const uint8_t* p = t.bytes + r.textOffset;
      for (uint32_t i = 0; i < r.textLength; ++i) {
        if (!IsLetterCode(p[i])) continue;
        uint32_t j = i;
        while (j > 0 && IsVowelCode(p[j - 1])) --j;
        if (j == i && !HasOwnMarks(p[i])) continue;
        out.insert(std::vector<uint8_t>(p + j, p + i + 1));
      }
      if (r.next <= off) break;
    }
    ReleaseText(&t);
  }
  return out;
}

// The cluster's units in logical order: the letter, then its points.
std::u16string LogicalUnits(const std::vector<uint8_t>& cluster) {
  std::u16string s;
  const uint8_t letter = cluster.back();
  const UnicodePair& p = UnicodeMap[letter - kFirstMappedCode];
  if (p.second) {
    s.push_back(p.second);  // the letter of a point + letter pair
    s.push_back(p.first);
  } else {
    s.push_back(p.first);
  }
  for (std::size_t k = cluster.size() - 1; k-- > 0;) s.push_back(UnicodeMap[cluster[k] - kFirstMappedCode].first);
  return s;
}

struct MarkAt {
  uint32_t glyph;
  double x, y;  // ink centre from the letter's origin, pixels, y down
};

struct PangoSide {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  PangoFontDescription* desc = nullptr;
  std::string family;

  explicit PangoSide(const std::string& face) : family(face) {
    map = pango_ft2_font_map_new();
    pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(map), 72, 72);
    context = pango_font_map_create_context(map);
    desc = pango_font_description_new();
    pango_font_description_set_family(desc, face.c_str());
    pango_font_description_set_absolute_size(desc, kEm * PANGO_SCALE);
  }
  ~PangoSide() {
    pango_font_description_free(desc);
    g_object_unref(context);
    g_object_unref(map);
  }

  // The marks as Pango places them; false when Pango drew the cluster with
  // another face or not as one letter.
  bool Marks(const std::u16string& units, std::vector<MarkAt>* marks) {
    marks->clear();
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, desc);
    const std::string utf8 = plat::Utf16ToUtf8(units);
    pango_layout_set_text(layout, utf8.c_str(), -1);
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    bool ok = line && line->runs && !line->runs->next;
    if (ok) {
      auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
      PangoFont* font = run->item->analysis.font;
      PangoFontDescription* used = pango_font_describe(font);
      ok = family == pango_font_description_get_family(used);
      pango_font_description_free(used);
      struct G {
        uint32_t glyph;
        double x, y;
        PangoRectangle ink;
        bool advances;
      };
      std::vector<G> gs;
      int pen = 0;
      for (int i = 0; ok && i < run->glyphs->num_glyphs; ++i) {
        const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
        PangoRectangle ink{};
        pango_font_get_glyph_extents(font, gi.glyph, &ink, nullptr);
        gs.push_back({gi.glyph, double(pen + gi.geometry.x_offset), double(gi.geometry.y_offset), ink,
                      gi.geometry.width != 0});
        pen += gi.geometry.width;
      }
      const G* base = nullptr;
      for (const G& g : gs) {
        if (g.advances) {
          if (base) ok = false;
          base = &g;
        }
      }
      ok = ok && base;
      for (const G& g : gs) {
        if (!ok || &g == base || g.ink.width == 0) continue;
        marks->push_back({g.glyph, (g.x + g.ink.x + g.ink.width / 2.0 - base->x) / PANGO_SCALE,
                          (g.y + g.ink.y + g.ink.height / 2.0 - base->y) / PANGO_SCALE});
      }
    }
    g_object_unref(layout);
    return ok;
  }
};

// The reader at the same size: a view whose one font has an em of 24 px.
class ReaderSide {
 public:
  explicit ReaderSide(const std::u16string& face) {
    surface_ = plat::CreateSurface(200, 120);
    view_.dc = plat::CreateSurfaceDC(surface_);
    plat::FontDescription desc{};
    std::copy(face.begin(), face.end(), desc.faceName);
    desc.height = -kEm;
    desc.weight = plat::FontWeightNormal;
    desc.charSet = plat::CharSetHebrew;
    entry_.font = plat::CreateFontFromDescription(&desc);
    view_.fontCache = &entry_;
    plat::SelectFont(view_.dc, entry_.font);
    BuildWidthTable(&view_, entry_.font, true);
  }
  ~ReaderSide() {
    plat::SelectFont(view_.dc, plat::GetStockFont(plat::StockSystemFont));
    plat::DeleteFont(entry_.font);
    plat::DeleteDC(view_.dc);
    plat::DestroySurface(surface_);
  }
  bool MarkPositioning() { return plat::FontHasMarkPositioning(view_.dc); }

  // The marks as the glyph path draws them.
  bool Marks(const std::vector<uint8_t>& cluster, std::vector<MarkAt>* marks) {
    marks->clear();
    std::vector<plat::GlyphInk> inks;
    plat::SetGlyphInkRecorder(&inks);
    const plat::Rect box{20, 10, 180, 110};
    DrawGlyphs(&view_, kGlyphMode, cluster.data(), static_cast<int32_t>(cluster.size()), &box);
    plat::SetGlyphInkRecorder(nullptr);
    const plat::GlyphInk* base = nullptr;
    for (const auto& g : inks) {
      if (g.base) base = &g;
    }
    if (!base) return false;
    for (const auto& g : inks) {
      if (&g == base) continue;
      marks->push_back({g.index, g.inkX - base->originX, g.inkY - base->originY});
    }
    return true;
  }
  std::vector<plat::GlyphInk> Inks(const std::vector<uint8_t>& cluster) {
    std::vector<plat::GlyphInk> inks;
    plat::SetGlyphInkRecorder(&inks);
    const plat::Rect box{20, 10, 180, 110};
    DrawGlyphs(&view_, kGlyphMode, cluster.data(), static_cast<int32_t>(cluster.size()), &box);
    plat::SetGlyphInkRecorder(nullptr);
    return inks;
  }

 private:
  plat::Surface* surface_ = nullptr;
  ArticleView view_{};
  FontCacheEntry entry_{};
};

struct Placement {
  std::string face;
  bool markPositioning = false;
  int clusters = 0;  // clusters with at least one mark compared
  int within = 0;
  int unmatched = 0;  // a mark Pango drew that the reader did not draw apart
  int otherFace = 0;  // clusters Pango drew with another face (this one lacks a character)
  double worst = 0;
  std::string worstCluster;
};

std::string Hex(const std::u16string& s) {
  std::string out;
  char buf[8];
  for (char16_t u : s) {
    std::snprintf(buf, sizeof buf, "%s%04X", out.empty() ? "" : " ", unsigned(u));
    out += buf;
  }
  return out;
}

Placement Measure(const std::string& face, const std::set<std::vector<uint8_t>>& clusters) {
  Placement p;
  p.face = face;
  ReaderSide reader(plat::Utf8ToUtf16(face.c_str()));
  PangoSide pango(face);
  p.markPositioning = reader.MarkPositioning();
  std::vector<MarkAt> ours, theirs;
  for (const auto& cluster : clusters) {
    const std::u16string units = LogicalUnits(cluster);
    if (!pango.Marks(units, &theirs)) {
      ++p.otherFace;
      continue;
    }
    if (!reader.Marks(cluster, &ours)) continue;
    if (theirs.empty()) continue;
    ++p.clusters;
    double worst = 0;
    bool matched = true;
    for (const MarkAt& t : theirs) {
      const MarkAt* o = nullptr;
      for (const MarkAt& m : ours) {
        if (m.glyph == t.glyph) o = &m;
      }
      if (!o) {
        matched = false;
        continue;
      }
      worst = std::max(worst, std::hypot(o->x - t.x, o->y - t.y));
      if (std::getenv("TOVANEL_MARK_DEBUG") && std::hypot(o->x - t.x, o->y - t.y) > 1.0)
        std::printf("  %s glyph %u: reader (%.2f, %.2f) pango (%.2f, %.2f)\n", Hex(units).c_str(),
                    t.glyph, o->x, o->y, t.x, t.y);
    }
    if (!matched) ++p.unmatched;
    if (matched && worst <= 1.0) ++p.within;
    if (worst > p.worst) {
      p.worst = worst;
      p.worstCluster = Hex(units);
    }
  }
  return p;
}

void Print(const Placement& p) {
  std::printf("| %-18s | %-3s | %5d | %6.2f%% | %5.2f px (%s) | %d | %d |\n", p.face.c_str(),
              p.markPositioning ? "yes" : "no", p.clusters,
              p.clusters ? 100.0 * p.within / p.clusters : 0.0, p.worst, p.worstCluster.c_str(),
              p.unmatched, p.otherFace);
}

class MarkPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_app;
    g_app.fontChoice.asciiBase = kAsciiBaseUnicode;
    g_app.displayFlags = 0;
  }
  void TearDown() override { g_app = saved_; }
  AppGlobals saved_;
};

TEST_F(MarkPlacementTest, MarksWithinOnePixelOfPango) {
  const auto clusters = ArticleClusters();
  ASSERT_GT(clusters.size(), 100u);
  std::vector<std::string> faces = {"Frank Ruehl CLM", "Ezra SIL"};
  const char* all = std::getenv("TOVANEL_MARK_FACES");
  if (all && std::string(all) == "all") {
    faces.clear();
    for (const auto& f : plat::EnumerateFontFamilies()) {
      if (f.charSet == plat::CharSetHebrew) faces.push_back(plat::Utf16ToUtf8(f.name));
    }
  }
  std::printf("%zu distinct clusters\n| face | GPOS mark | clusters | within 1 px | worst | unmatched "
              "| drawn by Pango in another face |\n",
              clusters.size());
  for (const std::string& face : faces) {
    const Placement p = Measure(face, clusters);
    Print(p);
    if (!p.markPositioning) continue;
    SCOPED_TRACE(face);
    // A face that lacks the points (the scribal faces) or that Pango cannot
    // load (Type 1) is drawn by Pango in another face: nothing to compare.
    if (!all) {
      EXPECT_GT(p.clusters, 100);
    }
    EXPECT_GE(p.within * 100, p.clusters * 99) << "worst " << p.worst << " px at " << p.worstCluster;
  }
}

}  // namespace

namespace {

// Article code, display order: מֶלֶךְ־לְךָ׃ (the vowel + final kaf codes 18
// and 16, the maqaf and sof pasuq as '-' and ':').
const std::vector<uint8_t> kKafWords = {58, 16, 27, 109, 45, 18, 25, 109, 25, 111};

class FinalKafTest : public MarkPlacementTest {};

// The vowel of a final kaf sits inside the letter: its ink lies within the
// letter's ink, and its middle above the baseline, in a face that places
// marks itself and in one that does not (Yehuda CLM, a Type 1 face).
TEST_F(FinalKafTest, ShevaAndQamatsInsideTheLetter) {
  for (const char16_t* face : {u"Frank Ruehl CLM", u"Ezra SIL", u"Yehuda CLM"}) {
    ReaderSide reader(face);
    for (uint8_t code : {uint8_t{18}, uint8_t{16}}) {
      SCOPED_TRACE(plat::Utf16ToUtf8(face) + " code " + std::to_string(code));
      const auto inks = reader.Inks({code});
      if (inks.size() == 1) {
        // The face draws the pair as one glyph of its own (Frank Ruehl CLM
        // has ligatures of final kaf with sheva and with qamats): not the
        // plain letter.
        const auto plain = reader.Inks({107});
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_NE(inks[0].index, plain[0].index);
        EXPECT_NE(inks[0].index, 0u);
        continue;
      }
      ASSERT_EQ(inks.size(), 2u);
      const plat::GlyphInk& kaf = inks[0].base ? inks[0] : inks[1];
      const plat::GlyphInk& vowel = inks[0].base ? inks[1] : inks[0];
      ASSERT_TRUE(kaf.base);
      ASSERT_FALSE(vowel.base);
      EXPECT_GE(vowel.ink.left, kaf.ink.left);
      EXPECT_LE(vowel.ink.right, kaf.ink.right);
      EXPECT_GE(vowel.ink.top, kaf.ink.top);
      EXPECT_LE(vowel.ink.bottom, kaf.ink.bottom);
      EXPECT_LT(vowel.inkY, kaf.originY) << "the middle of the vowel above the baseline";
    }
  }
}

// Enlarged crops of מֶלֶךְ־לְךָ׃ in three faces, for a person to look at:
// TOVANEL_MARK_CROPS=dir writes dir/<face>.png, each pixel 4 x 4.
TEST_F(FinalKafTest, EnlargedCropsOnRequest) {
  const char* dir = std::getenv("TOVANEL_MARK_CROPS");
  if (!dir) GTEST_SKIP() << "TOVANEL_MARK_CROPS not set";
  for (const char16_t* face : {u"Frank Ruehl CLM", u"Ezra SIL", u"Yehuda CLM"}) {
    plat::Surface* s = plat::CreateSurface(140, 50);
    plat::DeviceContext* dc = plat::CreateSurfaceDC(s);
    ArticleView view{};
    view.dc = dc;
    FontCacheEntry entry{};
    plat::FontDescription desc{};
    std::copy(face, face + std::char_traits<char16_t>::length(face), desc.faceName);
    desc.height = -kEm;
    desc.charSet = plat::CharSetHebrew;
    entry.font = plat::CreateFontFromDescription(&desc);
    view.fontCache = &entry;
    plat::SelectFont(dc, entry.font);
    BuildWidthTable(&view, entry.font, true);
    int32_t w = 0x7FFF, n = static_cast<int32_t>(kKafWords.size());
    MeasureWithWidthTable(view.widthTable, kKafWords.data(), &w, &n);
    const plat::Rect box{130 - w, 5, 130, 45};
    DrawGlyphs(&view, kGlyphMode, kKafWords.data(), static_cast<int32_t>(kKafWords.size()), &box);
    constexpr int32_t kScale = 4;
    plat::Surface* big = plat::CreateSurface(s->width * kScale, s->height * kScale);
    for (int32_t y = 0; y < big->height; ++y)
      for (int32_t x = 0; x < big->width; ++x)
        big->pixels[y * big->width + x] = s->pixels[(y / kScale) * s->width + x / kScale];
    std::string name = plat::Utf16ToUtf8(face);
    std::replace(name.begin(), name.end(), ' ', '_');
    EXPECT_TRUE(plat::WriteSurfacePng(big, (std::string(dir) + "/" + name + ".png").c_str()));
    plat::DestroySurface(big);
    plat::SelectFont(dc, plat::GetStockFont(plat::StockSystemFont));
    plat::DeleteFont(entry.font);
    plat::DeleteDC(dc);
    plat::DestroySurface(s);
  }
}

}  // namespace
