/*
 * Lays a contents text out into a table of right-aligned rows, then paints and scrolls that table
 * a page at a time. LayoutContents adopts the text, walks its entries with ReadContentsEntry and
 * passes each one to LayoutEntry, which breaks the title into rows and grows the table through
 * GrowRows. A zeroed row is written after the last laid-out row, so every allocation holds
 * capacity + 1 rows. Fonts come from a per-key cache through SelectContentsFont, and FontRestore
 * puts back the font the caller had. PaintContentsList draws from FirstPageRow until the height is
 * used up, and ScrollContentsList moves firstRow, clamped, before repainting.
 */
#include "contents/contents_list.h"

#include <algorithm>
#include <cstring>

#include "codec/glyphs/glyph_drawing.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "shell/state/out_of_memory.h"
#include "view/fonts/article_view.h"
#include "view/fonts/font_cache.h"

namespace {

constexpr plat::Colour kLargeBoldColour = plat::MakeColour(0, 0, 255);
constexpr plat::Colour kTextColour = plat::MakeColour(0, 0, 0);
// The keyboard's selection, in the colours of a selection in the edits.
constexpr plat::Colour kSelectionBack = plat::MakeColour(0x1E, 0x3C, 0x78);
constexpr plat::Colour kSelectionText = plat::MakeColour(255, 255, 255);
constexpr uint8_t kLargeBoldKey = StyleLarge | StyleBold;
constexpr uint8_t kTitleKey = 1;
constexpr int32_t kNoLimit = 0x7FFF;
// Row counts are 16-bit: the table never grows past this.
constexpr uint32_t kMaxRows = 0xFFFF - kContentsRowStep;

enum RowIcon { IconClosed = 0, IconOpen = 1, IconPage = 2 };

// Selections that put back the font a caller found. A font that could not
// be made selects nothing and returns none, so the font found is the first
// one any selection returns.
struct FontRestore {
  ContentsList* list;
  plat::Font* found = nullptr;
  void Select(uint32_t keyAndColour) {
    plat::Font* previous = SelectContentsFont(list, keyAndColour);
    // Only the first non-null previous font is kept, because later selections return fonts this
    // list selected itself.
    if (!found) found = previous;
  }
  void Done() {
    if (found) plat::SelectFont(list->dc, found);
  }
};

int32_t FontHeight(plat::DeviceContext* dc) {
  plat::TextMetrics metrics{};
  // A height of 0 when the metrics cannot be read.
  return plat::GetTextMetrics(dc, &metrics) ? metrics.height : 0;
}

plat::Font* MakeFont(const ContentsList* list, uint8_t key) {
  plat::FontDescription desc{};
  // With an empty face name the description's face stays zeroed; only the size and weight are set.
  if (list->font.faceName[0] != 0) {
    static_assert(sizeof desc.faceName == sizeof list->font.faceName);
    std::memcpy(desc.faceName, list->font.faceName, sizeof desc.faceName);
    desc.faceName[31] = 0;
  }
  // The key's size and bold bits set the height and weight, so each key maps to one font.
  desc.height = StyleFontHeight(list->font.size, key);
  desc.weight = (key & StyleBold) ? plat::FontWeightBold : plat::FontWeightNormal;
  return plat::CreateFontFromDescription(&desc);
}

// Room for row `index` (== capacity). On failure the spare row ends the
// table and false is returned.
bool GrowRows(ContentsList* list, uint32_t index) {
  const uint32_t capacity = list->capacity;
  ContentsRow* grown = nullptr;
  // Capping at kMaxRows keeps capacity + kContentsRowStep within 16 bits: 65407 + 128 = 65535.
  if (capacity <= kMaxRows) {
    grown = static_cast<ContentsRow*>(
        AllocOrAbort((capacity + kContentsRowStep + 1) * sizeof(ContentsRow)));
  }
  if (!grown) {
    // Here index equals capacity, the spare row, so zeroing it ends the table at the rows laid out
    // so far.
    list->rows[index] = ContentsRow{};
    return false;
  }
  // Only the real rows are copied, because the spare is rewritten by whoever ends the table.
  std::memcpy(grown, list->rows, capacity * sizeof(ContentsRow));
  plat::MemFree(list->rows);
  list->rows = grown;
  list->capacity = static_cast<uint16_t>(capacity + kContentsRowStep);
  return true;
}

// Breaks one entry into rows from `*index` on. False when memory ran out.
bool LayoutEntry(ContentsList* list, const ContentsEntryInfo& entry, int32_t indent,
                 int32_t height, uint32_t* index) {
  const int32_t n = static_cast<int32_t>(entry.length);
  auto* copy = static_cast<uint8_t*>(AllocOrAbort(static_cast<std::size_t>(n) + 1));
  if (!copy) return false;
  // Titles are stored in display order; rows break in reading order.
  const uint8_t* stored = list->text.bytes + entry.textOffset;
  // Reversing the bytes gives reading order; for example, stored "cba" becomes "abc" in the copy.
  for (int32_t i = 0; i < n; ++i) copy[i] = stored[n - 1 - i];
  copy[n] = 0;
  const TextMode mode = CurrentTextMode();
  bool ok = true;
  // p is the position in the reading-order copy, and remaining is always n - p.
  int32_t p = 0;
  int32_t remaining = n;
  for (;;) {
    // Leading spaces, including the space where the previous row broke, start no row.
    while (p < n && copy[p] == ' ') {
      ++p;
      --remaining;
    }
    if (p >= n) break;
    // The row at capacity is the spare for the ending row, so the table grows before it would be
    // used.
    if (*index == list->capacity && !GrowRows(list, *index)) {
      ok = false;
      break;
    }
    // w goes in as the room beside the indent and fit as the count; MeasureRun hands back the
    // count that fits and its width in w.
    int32_t w = list->width - indent;
    int32_t fit = remaining;
    MeasureRun(list->dc, mode, copy + p, &w, &fit);
    fit = std::clamp(fit, 0, remaining);
    // Example: the copy is "ab cd" and four characters fit, but copy[4] is 'd'. The loop finds the
    // space at k = 2, so the row is "ab" and the next row starts past the space at "cd". Without a
    // space the word is cut at fit.
    if (p + fit < n && copy[p + fit] != ' ') {
      // A word would be cut: end the row at the last space that fits.
      for (int32_t k = fit - 1; k >= 1; --k) {
        if (copy[p + k] != ' ') continue;
        fit = k;
        int32_t count = k;
        // w already holds the width of the longer run, so there is room to measure the shorter one
        // again.
        MeasureRun(list->dc, mode, copy + p, &w, &count);
        break;
      }
    }
    if (fit == 0) {
      // Not even one character fits: take one anyway, so the entry ends.
      fit = 1;
      // With unlimited room, w comes back as that one character's width, even when it is wider
      // than the list.
      w = kNoLimit;
      int32_t count = 1;
      MeasureRun(list->dc, mode, copy + p, &w, &count);
    }
    ContentsRow& row = list->rows[*index];
    // The row covers copy[p, p+fit), which is stored at n-p-fit. With n = 10, p = 0 and fit = 4,
    // the first row holds the last four stored bytes, so later rows hold earlier stored bytes.
    row.textOffset = static_cast<uint16_t>(entry.textOffset + n - p - fit);
    row.length = static_cast<uint16_t>(fit);
    row.width = static_cast<uint16_t>(w);
    row.height = static_cast<uint16_t>(height);
    row.id = entry.id;
    row.style = entry.style;
    if ((entry.style & ~(ContentsShown | ContentsOpen)) == 0) row.style |= kContentsRowMark;
    // Right-aligned: the row ends indent pixels from the list's right edge.
    row.x = static_cast<int16_t>(list->left + list->width - indent - w);
    // shownCount counts rows, not entries, so a two-row shown entry adds 2.
    if (entry.style & ContentsShown) ++list->shownCount;
    p += fit;
    remaining -= fit;
    ++*index;
  }
  plat::MemFree(copy);
  return ok;
}

}  // namespace

ContentsList* CreateContentsList(plat::DeviceContext* dc, const plat::Rect* rect,
                                 const FontChoice* fontChoice, uint16_t initialCapacity) {
  if (!dc) return nullptr;
  auto* list = static_cast<ContentsList*>(AllocOrAbort(sizeof(ContentsList)));
  if (!list) return nullptr;
  // Zeroing leaves the text, the font cache, the counts and the scroll position empty.
  std::memset(list, 0, sizeof *list);
  list->dc = dc;
  if (fontChoice) list->font = *fontChoice;
  if (rect) {
    list->left = rect->left;
    list->top = rect->top;
    list->width = rect->right - rect->left;
    list->height = rect->bottom - rect->top;
  }
  // With no initial capacity, rows stay null until LayoutContents allocates them.
  if (initialCapacity > 0) {
    list->rows = static_cast<ContentsRow*>(
        AllocOrAbort((static_cast<std::size_t>(initialCapacity) + 1) * sizeof(ContentsRow)));
    if (!list->rows) {
      plat::MemFree(list);
      return nullptr;
    }
    // An ending row at once, so an unlaid list reads as an empty table.
    list->rows[0] = ContentsRow{};
    list->capacity = initialCapacity;
  }
  return list;
}

uint16_t LayoutContents(ContentsList* list, ContentsText text) {
  if (!list) {
    ReleaseContentsText(&text);
    return ContentsNoText;
  }
  // Laying out the list's own text again, as ResizeContentsList does, must not release or replace
  // it.
  const bool own = text.bytes == list->text.bytes;
  auto release = [&] {
    if (!own) ReleaseContentsText(&text);
  };
  // Reset before any return, so a missing or refused text leaves no page to scroll to.
  list->shownCount = 0;
  list->lastPageFirst = 0;
  if (!text.bytes) return ContentsNoText;
  ContentsEntryInfo entry{};
  // A text whose first entry cannot be read, or has an empty title, is refused and released; it is
  // not adopted.
  if (!ReadContentsEntry(text, 0, &entry) || entry.length == 0) {
    release();
    return ContentsRefused;
  }
  if (!list->rows || list->capacity == 0) {
    plat::MemFree(list->rows);
    list->capacity = 0;
    list->rows = static_cast<ContentsRow*>(AllocOrAbort((kContentsRowStep + 1) * sizeof(ContentsRow)));
    if (!list->rows) {
      release();
      return ContentsOutOfMemory;
    }
    list->capacity = kContentsRowStep;
  }
  // From here on the rows point into the new text, so the list takes it
  // over even when memory runs out half way.
  if (!own) {
    ReleaseContentsText(&list->text);
    list->text = text;
  }
  FontRestore fonts{list};
  // Titles start in the title font, and the height comes from whatever font is selected now.
  fonts.Select(kTitleKey);
  int32_t height = FontHeight(list->dc);
  uint8_t key = kTitleKey;
  uint16_t status = ContentsLaidOut;
  uint32_t index = 0;
  for (uint32_t offset = 0; ReadContentsEntry(text, offset, &entry); offset = entry.next) {
    int32_t indent = static_cast<uint16_t>(entry.level * ContentsIndentStep);
    // The font is selected again only when the key bits change, not for every entry.
    if ((entry.style ^ key) & kContentsKeyMask) {
      fonts.Select(entry.style);
      height = FontHeight(list->dc);
      key = entry.style;
    }
    // An indent that leaves no room falls back to 0. For example, width 200 and level 16 give 208,
    // so the indent becomes 0.
    if (indent >= list->width) indent = 0;
    if (!LayoutEntry(list, entry, indent, height, &index)) {
      status = ContentsOutOfMemory;
      break;
    }
  }
  // Written even after a shortage, so the partial table still ends; rows[capacity] always exists.
  list->rows[index] = ContentsRow{};
  list->rowCount = static_cast<uint16_t>(index);
  ComputeLastPage(list);
  fonts.Done();
  return status;
}

int32_t ResizeContentsList(ContentsList* list, int32_t width, int32_t height) {
  // The uint16 status comes back widened, so ContentsOutOfMemory arrives as 65534, not as a
  // negative.
  if (!list) return -1;
  list->width = width;
  list->height = height;
  return LayoutContents(list, list->text);
}

void DestroyContentsList(ContentsList* list, bool releaseList) {
  if (!list) return;
  ReleaseContentsText(&list->text);
  plat::MemFree(list->rows);
  list->rows = nullptr;
  // With releaseList false, the struct stays usable, emptied, for a new layout.
  list->rowCount = list->capacity = list->shownCount = 0;
  while (FontCacheEntry* entry = list->fonts) {
    list->fonts = entry->next;
    plat::DeleteFont(entry->font);
    plat::MemFree(entry);
  }
  if (releaseList) plat::MemFree(list);
}

int32_t ComputeLastPage(ContentsList* list) {
  if (!list || !list->rows || list->shownCount == 0 || list->rowCount == 0) return -1;
  int32_t remaining = static_cast<int16_t>(list->height);
  int32_t fit = 0;
  // Walks up from the last row, counting the shown rows that fit in the height. Any row, shown or
  // not, taller than the room left ends the count. Example: height 100 and ten shown rows of 20
  // give fit 5, so lastPageFirst is 5.
  for (int32_t i = list->rowCount - 1; i >= 0; --i) {
    const ContentsRow& row = list->rows[i];
    if (row.height > remaining) break;
    if (row.style & ContentsShown) {
      remaining -= row.height;
      ++fit;
    }
  }
  list->lastPageFirst = static_cast<uint16_t>(list->shownCount - fit);
  return list->lastPageFirst;
}

plat::Font* SelectContentsFont(ContentsList* list, uint32_t keyAndColour) {
  if (!list) return nullptr;
  // Only the key bits choose the font; the colour flag and marks do not.
  const auto key = static_cast<uint8_t>(keyAndColour & kContentsKeyMask);
  FontCacheEntry* entry = list->fonts;
  while (entry && entry->key != key) entry = entry->next;
  if (!entry) {
    entry = static_cast<FontCacheEntry*>(AllocOrAbort(sizeof(FontCacheEntry)));
    // When the entry cannot be allocated, nothing is selected and none is returned, as FontRestore
    // expects.
    if (!entry) return nullptr;
    std::memset(entry, 0, sizeof *entry);
    entry->key = key;
    // New entries go in front, which gives the newest-first order.
    entry->next = list->fonts;
    list->fonts = entry;
  }
  // A font that could not be made is tried again in place, so the cache
  // keeps one entry per key.
  if (!entry->font) entry->font = MakeFont(list, key);
  if (keyAndColour & ContentsSetColour) {
    plat::SetTextColour(list->dc,
                        (key & kLargeBoldKey) == kLargeBoldKey ? kLargeBoldColour : kTextColour);
  }
  return plat::SelectFont(list->dc, entry->font);
}

int32_t RowIndent(const ContentsList* list, const ContentsRow* row) {
  // This is the inverse of LayoutEntry's x. For example, left 0, width 300, indent 26 and row
  // width 100 give x 174, and the indent comes back as 300 - 174 - 100 = 26.
  return list->left + list->width - row->x - row->width;
}

bool StartsEntry(const ContentsList* list, const ContentsRow* row) {
  if (row == list->rows) return true;
  const ContentsRow* above = row - 1;
  // A continuation row holds earlier stored bytes, so a larger offset than the row above means a
  // new entry.
  return row->id != above->id || row->textOffset > above->textOffset;
}

const ContentsRow* NextEntryRow(const ContentsRow* row) {
  // The ending row is its own next entry.
  if (row->style == 0) return row;
  const ContentsRow* next = row + 1;
  while (next->style != 0 && next->id == (next - 1)->id && next->textOffset < (next - 1)->textOffset) ++next;
  return next;
}

bool HasChapterRows(const ContentsList* list, const ContentsRow* row) {
  if (!IsArticleLinkId(row->id)) return false;
  const ContentsRow* next = NextEntryRow(row);
  // Chapters count only when they are indented deeper than the book.
  return next->style != 0 && IsChapterId(next->id) && RowIndent(list, next) > RowIndent(list, row);
}

bool OpensAndCloses(const ContentsList* list, const ContentsRow* row) {
  return IsSectionId(row->id) || HasChapterRows(list, row);
}

void DrawRowIcon(ContentsList* list, const ContentsRow* row, int32_t y) {
  if (!list || !row) return;
  RowIcon icon = IconPage;
  // The open and closed icons follow the row's own open mark; every other row gets the page icon.
  if (OpensAndCloses(list, row)) icon = (row->style & ContentsOpen) ? IconOpen : IconClosed;
  plat::Bitmap* bitmap = g_app.rowBitmaps[icon];
  if (!bitmap) return;
  plat::DeviceContext* memory = plat::CreateMemoryDC(list->dc);
  if (!memory) return;
  plat::Bitmap* previous = plat::SelectBitmap(memory, bitmap);
  // Centred vertically: a row of height 15 gives (15 - 9) / 2 = 3.
  const int32_t d = std::max((row->height - kRowIconSize) / 2, 0);
  // The icon sits right of the text, gap pixels past the row's end.
  plat::CopyBits(list->dc, row->x + row->width + kRowIconGap, y + d, kRowIconSize, kRowIconSize,
                 memory, 0, 0, plat::RopSourceCopy);
  plat::SelectBitmap(memory, previous);
  plat::DeleteDC(memory);
}

const ContentsRow* FirstPageRow(const ContentsList* list) {
  const ContentsRow* row = list->rows;
  // Hidden rows between shown ones are passed without counting, and the walk stops at the ending
  // row.
  for (uint32_t passed = 0; passed < list->firstRow && row->style != 0; ++row) {
    if (row->style & ContentsShown) ++passed;
  }
  return row;
}

int32_t PaintContentsList(ContentsList* list, bool erase) {
  if (!list || !list->text.bytes || !list->rows) return -1;
  list->paintedRows = 0;
  int32_t remaining = list->height;
  // After a new layout with fewer shown rows, a stale firstRow falls back to the last page.
  if (list->firstRow > list->shownCount) list->firstRow = list->lastPageFirst;
  const ContentsRow* row = FirstPageRow(list);
  // The caller's text colour is saved here, because font selections set their own colours.
  const plat::Colour colour = plat::GetTextColour(list->dc);
  FontRestore fonts{list};
  fonts.Select(row->style | ContentsSetColour);
  uint8_t style = row->style;
  if (erase) FillBox(list->dc, list->left, list->top, list->width, list->height, 0);
  int32_t y = list->top;
  bool first = true;
  bool inSelection = false;
  const TextMode mode = CurrentTextMode();
  for (; row->style != 0; ++row) {
    // The selected entry is its first row and the further rows of its entry.
    const bool starts = StartsEntry(list, row);
    // Selection tracking runs before the break and hidden checks, so hidden rows of the selected
    // entry keep the state. An entry that starts above the page is not highlighted on its rows
    // here.
    if (row->textOffset == list->selected && list->selected != 0)
      inSelection = true;
    else if (starts)
      inSelection = false;
    // A row taller than the room left ends the page, whether or not it is shown.
    if (remaining < row->height) break;
    if (!(row->style & ContentsShown)) continue;
    if ((row->style ^ style) & kContentsKeyMask) {
      fonts.Select(row->style | ContentsSetColour);
      style = row->style;
    }
    // An entry's icon beside its first row, or beside the page's first.
    if (starts || first) DrawRowIcon(list, row, y);
    first = false;
    if (inSelection) {
      DrawRunColoured(list->dc, mode, list->text.bytes + row->textOffset, row->length, row->x, y,
                      row->width, row->height, kSelectionText, kSelectionBack);
    } else {
      DrawRunBox(list->dc, mode, list->text.bytes + row->textOffset, row->length, row->x, y,
                 row->width, row->height);
    }
    y = static_cast<uint16_t>(y + row->height);
    remaining -= row->height;
    // paintedRows counts only the shown rows that were drawn.
    ++list->paintedRows;
  }
  fonts.Done();
  plat::SetTextColour(list->dc, colour);
  return 0;
}

int32_t ScrollContentsList(ContentsList* list, int32_t delta, int32_t mode, int32_t clamp) {
  if (!list) return -1;
  int32_t position = list->firstRow + delta;
  // Example with shownCount 20 and lastPageFirst 15: 3 + 10 stays at 13; 3 + 20 = 23 exceeds 20
  // and becomes 15; with clamp set, anything above 15 becomes 15.
  if (position < 0) {
    position = 0;
  } else if (clamp != 0 || position > list->shownCount) {
    position = std::min(position, static_cast<int32_t>(list->lastPageFirst));
  }
  // Mode 1 skips painting when the position did not change.
  if (mode == 1 && position == list->firstRow) return 1;
  list->firstRow = static_cast<uint16_t>(position);
  // Any other nonzero mode repaints with erase, so old rows do not show through.
  if (mode != 0) return PaintContentsList(list, true);
  return 1;
}
