// The contents list: a contents text laid out into right-aligned rows for
// a rectangle and the user's font, painted a page at a time with an icon
// beside each entry, and scrolled by whole shown rows. Which rows are shown
// and which sections are open is kept by contents/outline.h.
#pragma once

#include <cstdint>

#include "contents/contents_text.h"
#include "shell/state/app_globals.h"

namespace plat {
struct DeviceContext;
struct Font;
struct Rect;
}  // namespace plat

struct FontCacheEntry;

// Layout results (16-bit codes).
constexpr uint16_t ContentsLaidOut = 0;
constexpr uint16_t ContentsNoText = 2;
constexpr uint16_t ContentsRefused = 0xFFFC;
constexpr uint16_t ContentsOutOfMemory = 0xFFFE;

constexpr int32_t ContentsIndentStep = 13;
constexpr int32_t kRowIconSize = 9;
constexpr int32_t kRowIconGap = 4;
constexpr uint16_t kContentsRowStep = 128;
// Font request flag: set the text colour too.
constexpr uint32_t ContentsSetColour = 0x100;

// Set in a row's style when its entry's style holds nothing but the shown
// and open marks, so that hiding or closing the row cannot leave the style 0
// that ends the table.
constexpr uint8_t kContentsRowMark = 0x20;

// One laid-out line of an entry. A row with style 0 ends the table.
struct ContentsRow {
  uint16_t textOffset;  // first stored byte of the row's stretch
  uint16_t length;
  int16_t x;  // left of the list when one byte is wider than the room
  uint16_t width;
  uint16_t height;
  uint16_t id;
  uint8_t style;  // the entry's style, then the row's own shown and open marks
};

struct ContentsList {
  ContentsRow* rows;  // capacity + 1 rows
  plat::DeviceContext* dc;  // borrowed
  ContentsText text;        // owned once laid out
  int32_t paintedRows;
  FontChoice font;
  FontCacheEntry* fonts;  // newest first
  int32_t left, top, width, height;
  uint16_t firstRow;  // shown rows above the page
  uint16_t shownCount;
  uint16_t rowCount;
  uint16_t capacity;
  uint16_t lastPageFirst;
  uint16_t selected;  // the keyboard's entry: its first row's textOffset; 0 for none
};

// None without a dc, or when memory runs out (after AllocOrAbort's message).
ContentsList* CreateContentsList(plat::DeviceContext* dc, const plat::Rect* rect,
                                 const FontChoice* fontChoice, uint16_t initialCapacity);
// Lays `text` out. The list owns the text afterwards, whatever the result:
// a refused text is released here, and after a shortage of memory the list
// keeps the rows laid out so far together with the text they point into.
// Passing the list's own text lays it out again.
uint16_t LayoutContents(ContentsList* list, ContentsText text);
// -1 without a list.
int32_t ResizeContentsList(ContentsList* list, int32_t width, int32_t height);
void DestroyContentsList(ContentsList* list, bool releaseList);
// 0, or -1 when the list has no text or no rows.
int32_t PaintContentsList(ContentsList* list, bool erase);
// Moves firstRow by `delta` shown rows. 1 when mode is 1 and nothing moved,
// else 1 without painting (mode 0) or the paint's result.
int32_t ScrollContentsList(ContentsList* list, int32_t delta, int32_t mode, int32_t clamp);

// The largest useful firstRow, or -1 (nothing changed) without shown rows.
int32_t ComputeLastPage(ContentsList* list);
// Selects the font of a style byte's key (plus ContentsSetColour: blue for
// large bold, else black); returns the font selected before.
plat::Font* SelectContentsFont(ContentsList* list, uint32_t keyAndColour);
void DrawRowIcon(ContentsList* list, const ContentsRow* row, int32_t y);

// A row's indent from the list's right edge.
int32_t RowIndent(const ContentsList* list, const ContentsRow* row);
// Whether `row` begins an entry: the further rows of an entry share its id
// and hold its title's earlier stored bytes (a bookmark's copy of a book
// may stand right above the book with the same id).
bool StartsEntry(const ContentsList* list, const ContentsRow* row);
// The first row of the entry after the one holding `row` (the ending row
// after the last entry).
const ContentsRow* NextEntryRow(const ContentsRow* row);
// A book whose chapters follow it one level deeper: it opens and closes
// as a section does, and its icon says which.
bool HasChapterRows(const ContentsList* list, const ContentsRow* row);
// A section, or a book with its chapters.
bool OpensAndCloses(const ContentsList* list, const ContentsRow* row);
// The row after firstRow shown rows, where a page starts (possibly hidden,
// or the ending row).
const ContentsRow* FirstPageRow(const ContentsList* list);
