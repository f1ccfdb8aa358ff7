/*
 * Builds and paints the Find All list. CollectHits loads every article and searches it with
 * CollectArticleHits into a growing SearchHit array. It keeps the text of each article with hits
 * for painting and opening, and ReleaseHits frees both. A HitList borrows the collection and a
 * device context, owns a font view, and keeps its geometry, first row and selected row.
 * ScrollHitList, SelectHitRow and ResizeHitList keep the selection on the visible page and the
 * first row within 0..LastFirstRow, and PaintHitList draws each visible row as a place line over
 * the words around the hit, chosen by HitContext to fit.
 */
#include "search/hit_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/glyphs/glyph_drawing.h"
#include "codec/mapping/article_code.h"
#include "content/article_text.h"
#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "search/search_pattern.h"
#include "shell/state/out_of_memory.h"
#include "view/fonts/font_cache.h"
#include "view/layout/layout.h"

namespace {

// Array size on first growth; each later growth doubles it.
constexpr int32_t kFirstCapacity = 256;
// The place line is the verse's font in bold; the words are the verse's.
constexpr uint8_t kPlaceKey = StyleRightToLeft | StyleBold | 0x01;
constexpr uint8_t kWordsKey = StyleRightToLeft | 0x01;
constexpr int32_t kMargin = 4;   // between the rows' text and the list's sides
constexpr int32_t kPadding = 2;  // above and below a row's two lines
// The place line is cut at this many bytes.
constexpr int32_t kPlaceBytes = 96;

constexpr plat::Colour kHitText = plat::MakeColour(0, 0, 255);
constexpr plat::Colour kHitBack = plat::MakeColour(255, 255, 0);
constexpr plat::Colour kSelectedBack = plat::MakeColour(204, 224, 255);
constexpr plat::Colour kRule = plat::MakeColour(192, 192, 192);

// Grows the array 0 → 256 → 512 and so on, copying the hits over and freeing the old array; false
// when no memory came back.
bool Grow(HitCollection* out) {
  const int32_t capacity = out->capacity ? out->capacity * 2 : kFirstCapacity;
  auto* grown = static_cast<SearchHit*>(AllocOrAbort(static_cast<std::size_t>(capacity) * sizeof(SearchHit)));
  if (!grown) return false;
  if (out->count) std::memcpy(grown, out->hits, static_cast<std::size_t>(out->count) * sizeof(SearchHit));
  plat::MemFree(out->hits);
  out->hits = grown;
  out->capacity = capacity;
  return true;
}

// A byte's advance from the table; 0 with no table, outside the measured codes, or for a vowel
// code, which takes no room of its own.
int32_t ByteWidth(const WidthTable* widths, uint8_t b) {
  if (!widths || b < kFirstMeasuredCode || b > kLastMeasuredCode || IsVowelCode(b)) return 0;
  return widths->widths[b - kFirstMeasuredCode];
}

// Width of bytes from..to-1; 0 when from is not below to.
int32_t SpanWidth(const WidthTable* widths, const uint8_t* text, uint32_t from, uint32_t to) {
  int32_t w = 0;
  for (uint32_t i = from; i < to; ++i) w += ByteWidth(widths, text[i]);
  return w;
}

int32_t FontHeight(plat::DeviceContext* dc) {
  plat::TextMetrics metrics{};
  return plat::GetTextMetrics(dc, &metrics) ? metrics.height : 0;
}

// Bytes past kPlaceBytes are dropped, so a long title is cut.
void Append(uint8_t* out, int32_t* n, const uint8_t* bytes, uint32_t length) {
  for (uint32_t i = 0; i < length && *n < kPlaceBytes; ++i) out[(*n)++] = bytes[i];
}

// The place line in display order: verse, colon, chapter, space, book, so
// that it reads "book chapter:verse" from the right.
int32_t PlaceLine(const TextBuffer& text, const VersePlace& place, uint8_t* out) {
  int32_t n = 0;
  // A zero verse or chapter leaves its part out.
  if (place.verse) {
    Append(out, &n, place.verseNumeral.text, place.verseNumeral.length);
    Append(out, &n, reinterpret_cast<const uint8_t*>(":"), 1);
  }
  if (place.chapter) {
    Append(out, &n, place.chapterNumeral.text, place.chapterNumeral.length);
    Append(out, &n, reinterpret_cast<const uint8_t*>(" "), 1);
  }
  TextSpan title{}, subtitle{};
  FindArticleTitles(text.bytes, text.length + 2, &title, &subtitle);
  if (title.text) Append(out, &n, title.text, title.length);
  return n;
}

void FillColour(plat::DeviceContext* dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                plat::Colour colour) {
  if (plat::Brush* brush = plat::CreateSolidBrush(colour)) {
    plat::Rect r{left, top, right, bottom};
    plat::FillRect(dc, &r, brush);
    plat::DeleteBrush(brush);
  }
}

// One row at y: its place line right-aligned, then the words around the hit
// right-aligned under it, the hit in the view's colours.
void PaintRow(HitList* list, int32_t index, int32_t y, VerseWalk* walk) {
  const HitCollection& hits = *list->hits;
  const SearchHit& hit = hits.hits[index];
  const TextBuffer& text = hits.texts[hit.article - 1];
  VersePlace place{};
  // A row whose place cannot be found is left blank, with no selection fill or rule.
  if (!HitPlace(hits, index, &place, walk)) return;
  plat::DeviceContext* dc = list->dc;
  const TextMode mode = CurrentTextMode();
  const int32_t right = list->left + list->width - kMargin;
  const int32_t room = list->width - 2 * kMargin;
  // The selection fill stops one pixel short of the row's bottom, which the rule then takes.
  if (index == list->selected)
    FillColour(dc, list->left, y, list->left + list->width, y + list->rowHeight - 1, kSelectedBack);
  FillColour(dc, list->left, y + list->rowHeight - 1, list->left + list->width, y + list->rowHeight, kRule);

  uint8_t line[kPlaceBytes];
  const int32_t n = PlaceLine(text, place, line);
  SelectStyleFont(list->fonts, kPlaceKey | RequestSetColour);
  // The place line is measured against the room between the margins and drawn so its right edge
  // sits at the right margin.
  int32_t w = room, count = n;
  MeasureRun(dc, mode, line, &w, &count);
  DrawRunBox(dc, mode, line, count, right - w, y + kPadding, w, list->placeHeight);

  SelectStyleFont(list->fonts, kWordsKey | RequestSetColour);
  const WidthTable* widths = list->fonts->widthTable;
  const uint32_t first = place.record.textOffset;
  const uint32_t end = first + place.record.textLength;
  // The hit's first byte comes from its last byte and length, and its end is cut at the record's
  // end: last 120 and length 5 give 116..121, unless the record ends sooner.
  const uint32_t hitFirst = hit.last + 1u - hit.length;
  const uint32_t hitEnd = std::min<uint32_t>(hit.last + 1u, end);
  uint32_t from = 0, to = 0;
  // The words from..to, hit included, are drawn right-aligned; the hit is then drawn again in the
  // hit colours over its own box.
  HitContext(widths, text.bytes, first, end, hitFirst, hitEnd, room, &from, &to);
  const int32_t words = SpanWidth(widths, text.bytes, from, to);
  const int32_t x = right - words;
  const int32_t lineTop = y + kPadding + list->placeHeight;
  DrawRun(list->fonts, mode, text.bytes + from, static_cast<int32_t>(to - from), x, lineTop, words,
          list->lineHeight);
  // The hit's x is the words' left edge plus the width of the bytes before the hit.
  const int32_t hitX = x + SpanWidth(widths, text.bytes, from, hitFirst);
  const int32_t hitW = SpanWidth(widths, text.bytes, hitFirst, hitEnd);
  FillColour(dc, hitX, lineTop, hitX + hitW, lineTop + list->lineHeight, kHitBack);
  const plat::Colour old = plat::SetTextColour(dc, kHitText);
  DrawRun(list->fonts, mode, text.bytes + hitFirst, static_cast<int32_t>(hitEnd - hitFirst), hitX,
          lineTop, hitW, list->lineHeight);
  plat::SetTextColour(dc, old);
}

// A row is both lines, padding above and below, and one pixel of rule: a 14-pixel place line and
// 12-pixel words give 2*2+14+12+1 = 31. Page rows is the whole rows that fit the height, at least
// 1, so 300 pixels hold 9.
void Measure(HitList* list) {
  SelectStyleFont(list->fonts, kPlaceKey);
  list->placeHeight = FontHeight(list->dc);
  SelectStyleFont(list->fonts, kWordsKey);
  list->lineHeight = FontHeight(list->dc);
  list->rowHeight = std::max(2 * kPadding + list->placeHeight + list->lineHeight + 1, 1);
  list->pageRows = std::max(list->height / list->rowHeight, 1);
}

}  // namespace

// Adds each hit in one article's text with its 1-based article number and counts the article as a
// book when it added any; a text with no bytes adds nothing. False only when the array cannot
// grow, keeping the hits added so far.
bool CollectArticleHits(const TextBuffer& text, uint8_t article, const uint8_t* pattern,
                        HitCollection* out) {
  if (!text.bytes) return true;
  const uint32_t size = text.length + 2;
  text.resumeRecord = 0;
  uint32_t start = 0;
  bool any = false;
  // Start offsets fit 16 bits, so a start past 0xFFFF ends the article.
  while (start <= 0xFFFF) {
    int32_t length = 0;
    const uint16_t last = SearchArticle(text, pattern, static_cast<uint16_t>(start), &length);
    // 0 means no further hit.
    if (last == 0) break;
    if (out->count == out->capacity && !Grow(out)) return false;
    out->hits[out->count++] = {last, static_cast<uint16_t>(length), article};
    any = true;
    // Below the hit in its record; a hit that opens its record's text
    // leaves nothing there, and the search goes on at the next record.
    const uint32_t first = last + 1u - static_cast<uint32_t>(length);
    ParagraphRecord r{};
    if (!ReadRecord(text.bytes, size, text.resumeRecord, &r)) break;
    // A hit of length 5 ending at 120 begins at 116: the next search starts at 115, or at the
    // record's next offset when 116 is where the record's text begins.
    start = first == r.textOffset ? r.next : first - 1;
  }
  if (any) ++out->books;
  return true;
}

// Loads articles 1..kArticleCount in order; a text is kept at its number minus one only when it
// added hits, and released otherwise. Returns false as soon as the array cannot grow, leaving what
// was collected for ReleaseHits.
bool CollectHits(const uint8_t* pattern, HitCollection* out) {
  for (int32_t n = 1; n <= kArticleCount; ++n) {
    TextBuffer text = LoadTextResource(n, nullptr);
    const int32_t before = out->count;
    const bool ok = CollectArticleHits(text, static_cast<uint8_t>(n), pattern, out);
    if (out->count > before) {
      out->texts[n - 1] = text;
    } else {
      ReleaseText(&text);
    }
    if (!ok) return false;
  }
  return true;
}

// Releases every kept text and the hit array, then zeroes the collection so its counts and
// pointers read as empty.
void ReleaseHits(HitCollection* hits) {
  if (!hits) return;
  for (TextBuffer& text : hits->texts) ReleaseText(&text);
  plat::MemFree(hits->hits);
  *hits = HitCollection{};
}

// Writes e.g. "12 in 1 book" or "40 in 3 books" as UTF-16 by widening each ASCII byte, cut to
// capacity-1 units and terminated; a negative snprintf result leaves it empty.
void HitCountHeading(const HitCollection& hits, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return;
  char text[64];
  const int length = std::snprintf(text, sizeof text, "%d in %d %s", hits.count, hits.books,
                                   hits.books == 1 ? "book" : "books");
  int32_t i = 0;
  for (; i < length && i < capacity - 1; ++i) buffer[i] = static_cast<char16_t>(text[i]);
  buffer[i] = 0;
}

// False for an index out of range or an article whose text is empty in the collection. walk
// carries state between hits of one article; PaintHitList resets it when the article changes.
bool HitPlace(const HitCollection& hits, int32_t index, VersePlace* place, VerseWalk* walk) {
  if (index < 0 || index >= hits.count) return false;
  const SearchHit& hit = hits.hits[index];
  const TextBuffer& text = hits.texts[hit.article - 1];
  if (!text.bytes) return false;
  return FindVersePlace(text.bytes, text.length + 2, hit.last, place, walk);
}

// The hit's width is taken from room first; if that leaves less than zero, only the hit is
// returned. Bytes are then added to the side with less width so far, left on a tie, and a byte too
// wide for what remains closes its side. Trailing points, cut outer words and outer spaces are
// dropped after.
void HitContext(const WidthTable* widths, const uint8_t* text, uint32_t first, uint32_t end,
                uint32_t hitFirst, uint32_t hitEnd, int32_t room, uint32_t* from, uint32_t* to) {
  uint32_t lo = hitFirst, hi = hitEnd;
  int32_t left = 0, right = 0;
  room -= SpanWidth(widths, text, hitFirst, hitEnd);
  bool leftOpen = true, rightOpen = true;
  // Byte by byte on the side that has less, so the hit stays near the middle.
  while (room >= 0 && (leftOpen || rightOpen)) {
    leftOpen = leftOpen && lo > first;
    rightOpen = rightOpen && hi < end;
    const bool takeLeft = leftOpen && (!rightOpen || left <= right);
    if (!takeLeft && !rightOpen) break;
    // lo-1 is the next byte outward on the left, hi the next on the right.
    const int32_t w = ByteWidth(widths, text[takeLeft ? lo - 1 : hi]);
    if (w > room) {
      (takeLeft ? leftOpen : rightOpen) = false;
      continue;
    }
    room -= w;
    if (takeLeft) {
      --lo;
      left += w;
    } else {
      ++hi;
      right += w;
    }
  }
  // A point is stored before its letter: one whose letter stayed out goes too.
  while (hi > hitEnd && IsVowelCode(text[hi - 1])) --hi;
  // Cut words are left out, unless the cut word is the hit's own.
  if (lo > first && text[lo - 1] != ' ') {
    uint32_t p = lo;
    while (p < hitFirst && text[p] != ' ') ++p;
    if (p < hitFirst) lo = p + 1;
  }
  // Pulls hi back to the last space before it, leaving that space out; with none after the hit,
  // the cut word is the hit's own and stays.
  if (hi < end && text[hi] != ' ') {
    uint32_t q = hi;
    while (q > hitEnd && text[q - 1] != ' ') --q;
    if (q > hitEnd) hi = q - 1;
  }
  while (lo < hitFirst && text[lo] == ' ') ++lo;
  while (hi > hitEnd && text[hi - 1] == ' ') --hi;
  *from = lo;
  *to = hi;
}

// Returns null without dc or hits, when allocation fails, or when the font view cannot be made.
// With no rect the list has zero size and one page row; dc and hits are borrowed, the font view is
// the list's own.
HitList* CreateHitList(plat::DeviceContext* dc, const plat::Rect* rect, const FontChoice* font,
                       HitCollection* hits) {
  if (!dc || !hits) return nullptr;
  auto* list = static_cast<HitList*>(AllocOrAbort(sizeof(HitList)));
  if (!list) return nullptr;
  *list = HitList{};
  list->hits = hits;
  list->dc = dc;
  list->fonts = CreateView(dc, nullptr, font, 0);
  if (!list->fonts) {
    plat::MemFree(list);
    return nullptr;
  }
  if (rect) {
    list->left = rect->left;
    list->top = rect->top;
    list->width = rect->right - rect->left;
    list->height = rect->bottom - rect->top;
  }
  Measure(list);
  return list;
}

// Destroys the font view and the list; dc and hits are left to their owners.
void DestroyHitList(HitList* list) {
  if (!list) return;
  DestroyView(list->fonts, true);
  plat::MemFree(list);
}

// A new height may change the page's row count, so the first row and selection are clamped again.
void ResizeHitList(HitList* list, int32_t width, int32_t height) {
  if (!list) return;
  list->width = width;
  list->height = height;
  Measure(list);
  ScrollHitList(list, list->firstRow);
  SelectHitRow(list, list->selected);
}

// Highest first row that still fills a page: 30 hits with 9 rows a page give 21, and fewer hits
// than rows give 0.
int32_t LastFirstRow(const HitList* list) {
  return list ? std::max(list->hits->count - list->pageRows, 0) : 0;
}

// Clears the list's box and paints rows from firstRow until the page is full or the hits run out,
// then restores the DC's font and text colour. Returns how many rows were painted, or -1 with no
// list.
int32_t PaintHitList(HitList* list) {
  if (!list) return -1;
  plat::DeviceContext* dc = list->dc;
  const plat::Colour colour = plat::GetTextColour(dc);
  plat::Font* kept = SelectStyleFont(list->fonts, kWordsKey);
  FillBox(dc, list->left, list->top, list->width, list->height, plat::StockWhiteBrush);
  VerseWalk walk{};
  int32_t painted = 0;
  uint8_t article = 0;
  for (int32_t i = list->firstRow; i < list->hits->count && painted < list->pageRows; ++i) {
    if (list->hits->hits[i].article != article) {
      article = list->hits->hits[i].article;
      // A verse walk belongs to one article's text, so it restarts at each new article.
      walk = VerseWalk{};
    }
    PaintRow(list, i, list->top + painted * list->rowHeight, &walk);
    ++painted;
  }
  if (kept) plat::SelectFont(dc, kept);
  plat::SetTextColour(dc, colour);
  return painted;
}

// Returns whether the first row changed. With 30 hits and 9 rows a page, asking for 25 gives first
// row 21 and keeps the selection within 21..29; with no hits the selection becomes 0.
bool ScrollHitList(HitList* list, int32_t firstRow) {
  if (!list) return false;
  const int32_t clamped = std::clamp(firstRow, 0, LastFirstRow(list));
  const bool moved = clamped != list->firstRow;
  list->firstRow = clamped;
  // Enter opens the selected row: keep it on the page.
  list->selected = std::clamp(list->selected, list->firstRow,
                              std::max(list->firstRow, std::min(list->firstRow + list->pageRows,
                                                                list->hits->count) - 1));
  return moved;
}

// Does nothing with no hits. Otherwise clamps the row to the hits, scrolls just enough to put it
// on the page, then clamps the first row.
void SelectHitRow(HitList* list, int32_t row) {
  if (!list || list->hits->count == 0) return;
  list->selected = std::clamp(row, 0, list->hits->count - 1);
  if (list->selected < list->firstRow) {
    list->firstRow = list->selected;
  } else if (list->selected >= list->firstRow + list->pageRows) {
    list->firstRow = list->selected - list->pageRows + 1;
  }
  list->firstRow = std::clamp(list->firstRow, 0, LastFirstRow(list));
}

// Row under a point, or -1 left or right of the list, above its top, past the page's last row or
// past the last hit. With top 0 and rows 31 high, y 70 gives firstRow + 2.
int32_t HitRowAt(const HitList* list, int32_t x, int32_t y) {
  if (!list || x < list->left || x >= list->left + list->width || y < list->top) return -1;
  const int32_t k = (y - list->top) / list->rowHeight;
  if (k >= list->pageRows) return -1;
  const int32_t row = list->firstRow + k;
  return row < list->hits->count ? row : -1;
}
