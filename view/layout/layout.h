// Breaking an article into lines for the view's width, and the view's life.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"
#include "view/fonts/article_view.h"

// Layout results (16-bit codes).
constexpr uint16_t LayoutDone = 0;
constexpr uint16_t LayoutNoText = 2;
constexpr uint16_t LayoutRefused = 0xFFFC;
constexpr uint16_t LayoutOutOfMemory = 0xFFFE;
constexpr uint16_t LayoutNoView = 0xFFFF;

constexpr uint16_t kLineTableStep = 128;

// A view over `rect` (null: all zero) of `dc`, with a line table of
// initialCapacity lines when that is above 0. Null without dc or memory.
ArticleView* CreateView(plat::DeviceContext* dc, const plat::Rect* rect,
                        const FontChoice* fontChoice, int32_t initialCapacity);

// Lays `text` out; on success the view holds it as its current text.
// takeText: release the text the view held before. A text other than the
// view's own that cannot be laid out (refused, or out of memory) is
// released here, so a caller that hands a buffer over never leaks it.
uint16_t LayoutArticle(ArticleView* view, TextBuffer text, bool takeText);

// Makes room for line `index`: 0, or LayoutOutOfMemory with the table
// terminated at `index`.
uint16_t GrowLineTable(ArticleView* view, uint16_t index);

// The topLine at which the last page is just full; -1 without lines.
int32_t ComputeLastPageStart(ArticleView* view);

// The hanging word of a right-to-left line with a hanging column: after the
// line's stretch, past the rest of its word and the spaces, up to the end
// of the paragraph's text. Offsets [*start, *end); false for any other line.
bool HangingWordRange(const ArticleView* view, const LineRecord* line, uint32_t* start,
                      uint32_t* end);

// Whether bytes first..last (offsets, inclusive) touch the line: its own
// stretch, or for the first line of a right-to-left paragraph its hanging
// word, which stands beside the line.
bool LineHolds(const ArticleView* view, const LineRecord* line, uint32_t first, uint32_t last);

// Moves topLine to the line holding `offset` (its hanging word included);
// false, and topLine left alone, when no line holds it.
bool ScrollToTextOffset(ArticleView* view, uint16_t offset);

// The first line a page starting at visual line `visualLine` draws (on the
// blank line after a record, the next record's line); the table's end
// marker when no line starts there or below.
const LineRecord* FirstLineFrom(const ArticleView* view, uint32_t visualLine);

// The offset of the first character, in reading order, of the text on the
// top line (the line after a blank one when the blank is on top); -1
// without lines. Line numbers name other text at another width or size;
// this offset does not.
int32_t TopTextOffset(const ArticleView* view);

// Lays the view's own text out again (for a new width or font) with the
// text that was at the top still there; the layout's result.
uint16_t RelayoutKeepingTop(ArticleView* view);

// -1 without view, -5 for a size that is not positive, else the layout's
// result. The text that was at the top stays there.
int32_t ResizeView(ArticleView* view, int32_t width, int32_t height);

void DestroyView(ArticleView* view, bool releaseRecord);

// With a choice: re-creates every cached font from it, lays the article out
// again keeping the top text at the top, and paints it (-1 no view, 1 layout failed, else the paint's
// result). With none: deletes every cached font and returns 0.
int SetViewFont(ArticleView* view, const FontChoice* choice);
