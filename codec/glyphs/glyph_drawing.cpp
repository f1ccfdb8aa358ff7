#include "codec/glyphs/glyph_drawing.h"

#include <cstring>

#include "codec/mapping/article_code.h"
#include "platform/base/memory.h"
#include "view/fonts/font_cache.h"

namespace {

constexpr char16_t kHolam = 0x05B9;
constexpr uint8_t kHolamCode = 31;

// Units a byte converts to in `mode`.
int UnitsOf(uint8_t c, const TextMode& mode) {
  if (c < kFirstMappedCode || c > kLastMappedCode) return 1;
  if (mode.asciiBase == kAsciiBaseUnicode)
    return UnicodeMap[c - kFirstMappedCode].second ? 2 : 1;
  return CodePageMap[c - kFirstMappedCode] ? 1 : 0;
}

// Extents of a run this long or shorter need no allocation.
constexpr int32_t kLocalExtents = 256;

int32_t BytesBefore(const uint8_t* text, int32_t count) {
  const void* zero = std::memchr(text, 0, static_cast<std::size_t>(count));
  return zero ? static_cast<int32_t>(static_cast<const uint8_t*>(zero) - text) : count;
}

// The maqaf and sof pasuq of article text, in converted units.
void ShowHebrewPunctuation(plat::DeviceContext* dc, const TextMode& mode, char16_t* units, int32_t n) {
  if (!ShowsHebrewPunctuation(dc, mode)) return;
  for (int32_t k = 0; k < n; ++k) units[k] = HebrewPunctuationUnit(units[k]);
}

}  // namespace

void MeasureRun(plat::DeviceContext* dc, const TextMode& mode, const uint8_t* text, int32_t* extent,
                int32_t* count, bool articleText) {
  const int32_t maxExtent = *extent;
  const int32_t bytes = *count > 0 ? BytesBefore(text, *count) : 0;
  *extent = 0;
  *count = 0;
  if (bytes == 0) return;
  int32_t d = 0;
  char16_t* units = ConvertArticleText(text, bytes, mode, &g_conversionBuffer, &d);
  if (!units) {
    plat::NoteMemoryShortage();
    return;
  }
  const int32_t total = bytes + d;
  if (articleText) ShowHebrewPunctuation(dc, mode, units, total);
  if (total <= 0) {
    *count = bytes;  // nothing visible: every byte fits with no width
    return;
  }
  // Extents after each unit: on the stack for the lines of a page, from
  // the allocator for longer runs.
  int32_t local[kLocalExtents];
  int32_t* partial = local;
  if (total > kLocalExtents) {
    partial = static_cast<int32_t*>(plat::MemAlloc(static_cast<std::size_t>(total) * sizeof(int32_t)));
    if (!partial) {
      plat::NoteMemoryShortage();
      return;
    }
  }
  int32_t fit = 0;
  plat::Size size{0, 0};
  if (!plat::GetTextExtentFit(dc, units, total, maxExtent, &fit, partial, &size)) {
    if (partial != local) plat::MemFree(partial);
    return;
  }

  // Width of the first u units in byte order. Advances simply add up, so a
  // reversed string measures its byte-order prefix from its end.
  const bool reversed = ConversionReverses(mode, bytes);
  auto prefixWidth = [&](int32_t u) -> int32_t {
    if (u <= 0) return 0;
    if (!reversed) return partial[u - 1];
    int32_t before = total - u;
    return partial[total - 1] - (before > 0 ? partial[before - 1] : 0);
  };

  int32_t u = 0;
  int32_t taken = 0;
  int32_t width = 0;
  for (; taken < bytes; ++taken) {
    int32_t next = u + UnitsOf(text[taken], mode);
    int32_t w = prefixWidth(next);
    if (w > maxExtent) break;
    u = next;
    width = w;
  }
  if (partial != local) plat::MemFree(partial);
  *count = taken;
  *extent = width;
}

void DrawRunBox(plat::DeviceContext* dc, const TextMode& mode, const uint8_t* text, int32_t count,
                int32_t left, int32_t top, int32_t width, int32_t height, bool articleText) {
  if (count <= 0) return;
  int32_t d = 0;
  char16_t* units = ConvertArticleText(text, count, mode, &g_conversionBuffer, &d);
  if (!units) {
    plat::NoteMemoryShortage();
    return;
  }
  const int32_t total = BytesBefore(text, count) + d;
  if (articleText) ShowHebrewPunctuation(dc, mode, units, total);
  plat::Rect box{left, top, left + width, top + height};
  plat::DrawTextInRect(dc, units, total, &box, kRunDrawFlags);
}

void DrawRun(ArticleView* view, const TextMode& mode, const uint8_t* text, int32_t count,
             int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!view) return;
  if (mode.asciiBase == kAsciiBaseUnicode) {
    plat::Rect box{left, top, left + width, top + height};
    DrawGlyphs(view, mode, text, count, &box);
  } else {
    DrawRunBox(view->dc, mode, text, count, left, top, width, height);
  }
}

void DrawGlyphs(ArticleView* view, const TextMode& mode, const uint8_t* text, int32_t count,
                const plat::Rect* box) {
  if (!view || !box) return;
  plat::SetBackMode(view->dc, plat::BackTransparent);
  const bool hebrewPunctuation = ShowsHebrewPunctuation(view->dc, mode);
  plat::Rect cell = *box;
  int32_t lastWidth = 0;

  // The letter being drawn and the points it carries, each in the cell the
  // arithmetic below gives it; drawn as one cluster when the next letter
  // begins.
  constexpr int32_t kMaxPieces = 8;
  plat::ClusterPiece pieces[kMaxPieces];
  int32_t n = 0;
  int32_t base = -1;
  auto flush = [&] {
    if (n > 0) plat::DrawCluster(view->dc, pieces, n, base, kRunDrawFlags);
    n = 0;
    base = -1;
  };
  auto add = [&](char16_t unit, bool letter) {
    if (n == kMaxPieces) flush();  // a pile of points no letter carries
    if (letter) base = n;
    pieces[n++] = {unit, cell};
  };

  for (int32_t i = count - 1; i >= 0; --i) {
    const uint8_t c = text[i];
    const bool point = c >= kFirstVowelCode && c <= kHolamCode;
    if (c >= kFirstVowelCode && c < kHolamCode) {
      // A vowel point shares the cell of the letter drawn just before it.
      cell.right = cell.left + lastWidth;
    } else if (c == kHolamCode) {
      lastWidth = kHolamCellWidth;
      cell.right = cell.left + kHolamCellWidth;
    } else {
      flush();
      int32_t w = 0;
      if (c >= kFirstMeasuredCode && c <= kLastMeasuredCode && view->widthTable)
        w = view->widthTable->widths[c - kFirstMeasuredCode];
      lastWidth = w;
      cell.left = cell.right - w;
    }

    char16_t first = c;
    char16_t second = 0;
    if (c >= kFirstMappedCode && c <= kLastMappedCode) {
      first = UnicodeMap[c - kFirstMappedCode].first;
      second = UnicodeMap[c - kFirstMappedCode].second;
      // The letter goes first so that the holam lands on its left edge.
      if (second && first == kHolam) std::swap(first, second);
    }
    if (hebrewPunctuation) first = HebrewPunctuationUnit(first);
    // Of a vowel + final kaf pair the second unit is the letter.
    add(first, !point && !(second && second != kHolam));
    if (second) {
      bool holam = second == kHolam;
      if (holam) {
        cell.right = cell.left + kPairHolamRight;
        cell.left -= kPairHolamLeft;
        lastWidth = kHolamCellWidth;
      }
      add(second, !holam);
      if (holam) cell.left += kPairHolamLeft;
    }
    cell.right = cell.left;
  }
  flush();
}

void DrawRunColoured(plat::DeviceContext* dc, const TextMode& mode, const uint8_t* text,
                     int32_t count, int32_t left, int32_t top, int32_t width, int32_t height,
                     plat::Colour textColour, plat::Colour backColour, bool articleText) {
  plat::Colour oldText = plat::SetTextColour(dc, textColour);
  plat::Colour oldBack = plat::SetBackColour(dc, backColour);
  // Opaque for the run, so that the background colour shows even after the
  // glyph path has left the context transparent.
  int oldMode = plat::SetBackMode(dc, plat::BackOpaque);
  DrawRunBox(dc, mode, text, count, left, top, width, height, articleText);
  plat::SetBackMode(dc, oldMode);
  plat::SetBackColour(dc, oldBack);
  plat::SetTextColour(dc, oldText);
}

void FillBox(plat::DeviceContext* dc, int32_t left, int32_t top, int32_t width, int32_t height,
             int stockBrush) {
  plat::Rect box{left, top, left + width, top + height};
  plat::FillRect(dc, &box, plat::GetStockBrush(stockBrush));
}
