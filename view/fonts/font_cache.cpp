/*
 * Keeps, per view, a newest-first list of fonts, one entry per 5-bit style key, each with pixel
 * widths for article codes 16..127. SelectStyleFont finds or creates the key's entry, builds its
 * font from the view's font choice through CreateStyleFont, selects it into the view's dc, and
 * makes its table current through UseWidthTable. UseWidthTable measures a table only when its font
 * was just created or the table still holds the sentinels CreateStyleFont writes.
 * MeasureWithWidthTable then sums from whichever table is current, so a font must be selected
 * before text is measured.
 */
#include "view/fonts/font_cache.h"

#include <cstring>

#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"

namespace {

constexpr plat::Colour kLargeBoldColour = plat::MakeColour(0, 0, 255);
constexpr plat::Colour kTextColour = plat::MakeColour(0, 0, 0);

// The key's entry, with or without a font: one whose font could not be
// created is tried again in place, so the cache keeps one entry per key.
FontCacheEntry* FindEntry(ArticleView* view, uint8_t key) {
  for (FontCacheEntry* e = view->fontCache; e; e = e->next) {
    if (e->key == key) return e;
  }
  return nullptr;
}

// Measuring overwrites slots 0 and 1 (codes 16 and 17), so either sentinel still present means
// CreateStyleFont ran and no measuring has followed.
bool Unmeasured(const WidthTable& t) {
  return t.widths[0] == kWidthSentinelFirst || t.widths[1] == kWidthSentinelSecond;
}

// The character whose width stands for `code` in `mode`.
char16_t MeasuredUnit(uint8_t code, const TextMode& mode, bool hebrewPunctuation) {
  // Codes above the mapped range are measured as the character of the same value; mapped codes
  // index the maps from kFirstMappedCode.
  if (code > kLastMappedCode) return code;
  if (mode.asciiBase == kAsciiBaseUnicode) {
    const UnicodePair& p = UnicodeMap[code - kFirstMappedCode];
    // A vowel + letter pair is as wide as its letter.
    const char16_t unit = p.second ? p.second : p.first;
    return hebrewPunctuation ? HebrewPunctuationUnit(unit) : unit;
  }
  // Code-page mode looks up one unit per code, with no vowel pairs and no Hebrew punctuation swap.
  return CodePageMap[code - kFirstMappedCode];
}

// Makes the entry's table current, measuring it in the entry's font (which
// the caller has selected) when needed.
void UseWidthTable(ArticleView* view, FontCacheEntry* entry, bool created) {
  // The table becomes current even when it needs no measuring, so later sums use the widths of the
  // font just selected.
  view->widthTable = &entry->widths;
  if (!created && !Unmeasured(entry->widths)) return;
  const TextMode mode = CurrentTextMode();
  // Asked once per measuring, so maqaf and sof pasuq are measured as the characters that drawing
  // shows.
  const bool hebrewPunctuation = ShowsHebrewPunctuation(view->dc, mode);
  for (int code = kFirstMeasuredCode; code <= kLastMeasuredCode; ++code) {
    char16_t unit = MeasuredUnit(static_cast<uint8_t>(code), mode, hebrewPunctuation);
    plat::Size size{0, 0};
    // Each code is measured alone, as one unit.
    plat::GetTextExtent(view->dc, &unit, 1, &size);
    entry->widths.widths[code - kFirstMeasuredCode] = static_cast<uint16_t>(size.cx);
  }
  // Vowel codes are zeroed after the loop so that points riding on a letter add no width.
  for (int code = kFirstVowelCode; code <= kLastVowelCode; ++code)
    entry->widths.widths[code - kFirstMeasuredCode] = 0;
}

}  // namespace

bool ShowsHebrewPunctuation(plat::DeviceContext* dc, const TextMode& mode) {
  // Both characters must exist in the selected face; one alone is not enough.
  return mode.asciiBase == kAsciiBaseUnicode && plat::FontHasCharacter(dc, kMaqaf) &&
         plat::FontHasCharacter(dc, kSofPasuq);
}

int32_t StyleFontHeight(int32_t size, uint8_t key) {
  // Size 16 gives 20 for large and 16*6/8 = 12 for small; size 0 falls back to the defaults 20 and
  // 14.
  if (key & StyleLarge) return size == 0 ? kDefaultLargeHeight : size * 5 / 4;
  if (key & StyleSmall) return size == 0 ? kDefaultSmallHeight : size * 6 / 8;
  return size;
}

void CreateStyleFont(ArticleView* view, FontCacheEntry* entry, uint8_t key) {
  if (!view || !entry) return;
  plat::FontDescription desc{};
  static_assert(sizeof desc.faceName == sizeof view->font.faceName);
  std::memcpy(desc.faceName, view->font.faceName, sizeof desc.faceName);
  // Byte 31 is forced to zero so the copied name ends even when the choice fills its buffer.
  desc.faceName[31] = 0;
  desc.height = StyleFontHeight(view->font.size, key);
  desc.weight = (key & StyleBold) ? plat::FontWeightBold : plat::FontWeightNormal;
  // The font may be null; the sentinels are still written, so the table is measured once a later
  // call creates the font.
  entry->font = plat::CreateFontFromDescription(&desc);
  entry->widths.widths[0] = kWidthSentinelFirst;
  entry->widths.widths[1] = kWidthSentinelSecond;
}

plat::Font* SelectStyleFont(ArticleView* view, uint32_t request) {
  if (!view) return nullptr;
  // Only the low key bits choose the entry; the colour flags 0x100 and 0x200 never change which
  // font is used.
  auto key = static_cast<uint8_t>(request & StyleFontKeyMask);
  FontCacheEntry* entry = FindEntry(view, key);
  bool created = false;
  if (!entry) {
    // Zeroing leaves font null and every width 0 until CreateStyleFont runs.
    entry = static_cast<FontCacheEntry*>(plat::MemAlloc(sizeof(FontCacheEntry)));
    // Without an entry nothing can be selected; the caller keeps its font.
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->key = key;
    // Prepending keeps the list newest first, the order FindEntry scans.
    entry->next = view->fontCache;
    view->fontCache = entry;
    CreateStyleFont(view, entry, key);
    created = true;
  } else if (!entry->font) {
    CreateStyleFont(view, entry, key);
    created = true;
  }
  // Colour is set only on request, and before the font is selected.
  if (request & (RequestSetColour | RequestSetColourAlt)) {
    bool largeBold = (key & (StyleLarge | StyleBold)) == (StyleLarge | StyleBold);
    plat::SetTextColour(view->dc, largeBold ? kLargeBoldColour : kTextColour);
  }
  plat::Font* previous = plat::SelectFont(view->dc, entry->font);
  // Without a font there is nothing to measure: the current table stays.
  if (entry->font) UseWidthTable(view, entry, created);
  return previous;
}

// Looks the entry up by font pointer rather than by key; a font not in the cache leaves the
// current table as it is.
void BuildWidthTable(ArticleView* view, plat::Font* font, bool created) {
  if (!view || !font) return;
  FontCacheEntry* entry = view->fontCache;
  while (entry && entry->font != font) entry = entry->next;
  if (entry) UseWidthTable(view, entry, created);
}

void MeasureWithWidthTable(const WidthTable* table, const uint8_t* text, int32_t* width,
                           int32_t* count) {
  // Without a table *count is not touched.
  if (!table) {
    *width = 0;
    return;
  }
  const int32_t max = *width;
  const int32_t n = *count;
  int32_t sum = 0;
  int32_t taken = 0;
  // Bytes with no width still count as taken; the loop stops at a 0 byte or after *count bytes.
  for (; taken < n && text[taken] != 0; ++taken) {
    uint8_t b = text[taken];
    if (b >= kFirstMeasuredCode && b <= kLastMeasuredCode && !IsVowelCode(b)) {
      int32_t w = table->widths[b - kFirstMeasuredCode];
      // The byte that would pass the limit is not taken: with a limit of 20 and widths 8, 8, 8,
      // the sum is 16 and 2 bytes are taken.
      if (sum + w > max) break;
      sum += w;
    }
  }
  *width = sum;
  *count = taken;
}
