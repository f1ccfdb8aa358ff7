// Find All: every hit of the search pattern in the twelve articles, and the
// list that shows them, one row a hit: the book with the chapter and verse
// (in Hebrew letters, as the text heads them) over the verse's words around
// the hit, the hit marked as the view marks it. Only the hits' places are
// collected up front; rows are laid out and drawn when a page shows them.
#pragma once

#include <cstdint>

#include "content/text_resource.h"
#include "content/verse_places.h"
#include "shell/state/app_globals.h"
#include "view/fonts/article_view.h"

namespace plat {
struct DeviceContext;
struct Rect;
}  // namespace plat

struct SearchHit {
  uint16_t last;    // the match's last byte, as SearchArticle gives it
  uint16_t length;  // back to its first byte
  uint8_t article;  // 1..12
};

struct HitCollection {
  TextBuffer texts[kArticleCount];  // owned: article n at [n - 1], kept when it has hits
  SearchHit* hits;                  // owned: articles in order, each in reading order
  int32_t count;
  int32_t capacity;
  int32_t books;                    // articles with a hit
};

// Appends every hit of `pattern` in `text`, article `article`: one walk, each
// search going on below the hit before (SearchArticle resumes at its
// record). False when memory ran out (the hits found so far are kept).
bool CollectArticleHits(const TextBuffer& text, uint8_t article, const uint8_t* pattern,
                        HitCollection* out);
// Loads the twelve articles in order and collects their hits; the texts of
// articles with hits are kept for the rows. False when memory ran out.
bool CollectHits(const uint8_t* pattern, HitCollection* out);
void ReleaseHits(HitCollection* hits);

// "65 in 9 books", "1 in 1 book"; zero-terminated, cut to `capacity` units.
void HitCountHeading(const HitCollection& hits, char16_t* buffer, int32_t capacity);

// The place of hit `index`; a walk carried from row to row of one article
// makes a page of places one walk (reset it for another article).
bool HitPlace(const HitCollection& hits, int32_t index, VersePlace* place, VerseWalk* walk);

struct HitList {
  HitCollection* hits;  // borrowed
  ArticleView* fonts;   // owned: the reader's fonts and widths for `dc`, no text
  plat::DeviceContext* dc;  // borrowed
  int32_t left, top, width, height;
  int32_t placeHeight, lineHeight, rowHeight;
  int32_t pageRows;  // whole rows a page shows
  int32_t firstRow;
  int32_t selected;
};

// A list of `hits` over `rect` of `dc` in the user's font; null without a dc
// or memory.
HitList* CreateHitList(plat::DeviceContext* dc, const plat::Rect* rect, const FontChoice* font,
                       HitCollection* hits);
void DestroyHitList(HitList* list);
void ResizeHitList(HitList* list, int32_t width, int32_t height);
// Draws the page from firstRow. The rows painted, -1 without a list.
int32_t PaintHitList(HitList* list);
// The largest useful firstRow.
int32_t LastFirstRow(const HitList* list);
// Moves the page to start at `firstRow` (clamped), keeping the selection
// on it. True when the page moved.
bool ScrollHitList(HitList* list, int32_t firstRow);
// Selects `row` (clamped) and moves the page as little as shows it.
void SelectHitRow(HitList* list, int32_t row);
// The row at (x, y) of the list's dc, or -1.
int32_t HitRowAt(const HitList* list, int32_t x, int32_t y);

// Of the stored bytes [first, end) of a hit's record, the stretch around the
// hit [hitFirst, hitEnd) that is at most `room` pixels wide in `widths`:
// as much on either side as fits, cut at a space, never into the hit.
void HitContext(const WidthTable* widths, const uint8_t* text, uint32_t first, uint32_t end,
                uint32_t hitFirst, uint32_t hitEnd, int32_t room, uint32_t* from, uint32_t* to);
