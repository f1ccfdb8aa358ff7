/*
 * Draws the view's current page from its line table. FindPageStart walks visual lines, where a
 * line with StyleBlankAfter counts as two, up to topLine to find the first line to draw and its y.
 * PaintView then draws lines until the next one would not fit the view's height, switching cached
 * fonts when the font key changes and giving back the caller's font and text colour afterwards.
 * PageHolds and PaintHitHighlight repeat the same walk, the latter overdrawing in blue on yellow
 * the lines that touch the hit range. DrawTitleBanner draws the article's titles in a framed
 * yellow box at the bottom of the view.
 */
#include "view/layout/paint.h"

#include "codec/glyphs/glyph_drawing.h"
#include "content/article_text.h"
#include "platform/graphics/graphics.h"
#include "shell/state/app_globals.h"
#include "view/fonts/font_cache.h"
#include "view/layout/layout.h"

namespace {

constexpr plat::Colour kBlue = plat::MakeColour(0, 0, 255);
constexpr plat::Colour kYellow = plat::MakeColour(255, 255, 0);
constexpr plat::Colour kRed = plat::MakeColour(255, 0, 0);
constexpr plat::Colour kWhite = plat::MakeColour(255, 255, 255);
// A width limit large enough that the byte count alone decides how much is measured.
constexpr int32_t kNoLimit = 0x7FFF;
// Font key 2 in the low bits with both request flags set, so selecting it also sets the text
// colour.
constexpr uint32_t kBannerFont = 0x302;  // small font, colour set

// y and remaining move together: every pixel moved down is taken from what is left of the view's
// height.
struct PageStart {
  const LineRecord* line;  // first line to draw
  int32_t y;
  int32_t remaining;
  uint8_t style;  // current style
};

bool Paintable(const ArticleView* view) { return view && view->text.bytes && view->lines; }

bool BlankAfter(const LineRecord* line) { return (line->style & StyleBlankAfter) != 0; }

PageStart FindPageStart(ArticleView* view) {
  // Style 1 is the same request LayoutArticle starts its layout with.
  PageStart page{view->lines, view->top, view->height, 1};
  // A topLine past the last visual line falls back to the start of the last page.
  if (view->topLine > view->visualLineCount) view->topLine = view->lastPageStart;
  uint32_t v = 0;
  const LineRecord* previous = nullptr;
  // With line A (blank after) then B: topLine 3 stops at the line after B with v = 3; topLine 1
  // stops at B with v = 2.
  while (page.line->style != 0 && v < view->topLine) {
    v += BlankAfter(page.line) ? 2 : 1;
    previous = page.line;
    ++page.line;
  }
  // The page starts on the empty line after the previous line.
  if (v > view->topLine && previous) {
    // In the topLine 1 case the page starts on A's blank line, so drawing begins one line height
    // lower.
    page.y += previous->height;
    page.remaining -= previous->height;
  }
  // A separator selects no font, so its style never becomes the current one.
  if (page.line->style != 0 && !StyleSeparator(page.line->style)) page.style = page.line->style;
  return page;
}

// A run as drawn: `count` bytes at `text` in a box `width` pixels wide.
struct PlacedRun {
  const uint8_t* text;
  int32_t count;
  int32_t left;
  int32_t width;
};

// The hanging word of a right-to-left line: after the line's stretch, past
// the rest of its word and the spaces, to the end of the paragraph's text.
// As much of it as fits the hang, drawn against the hang's right edge.
PlacedRun HangingWordRtl(const ArticleView* view, const LineRecord* line) {
  uint32_t start = 0, end = 0;
  HangingWordRange(view, line, &start, &end);
  const uint8_t* word = view->text.bytes + start;
  int32_t w = line->hangWidth, count = static_cast<int32_t>(end - start);
  // Only as much of the word as fits hangWidth is taken; w becomes the width actually used.
  MeasureWithWidthTable(view->widthTable, word, &w, &count);
  // Right-aligned in the hang right of the line: x 100, width 300, hang 40 and a word 30 wide give
  // left 410.
  return {word, count, line->x + line->width + line->hangWidth - w, w};
}

// The hanging word of a left-to-right line: from the line's start to the
// first space. *next is where the line's own run starts.
const uint8_t* HangingWordLtr(const ArticleView* view, const LineRecord* line, int32_t* length,
                              const uint8_t** next) {
  // The scan stops at the end of the text as well as at a 0 byte.
  const uint8_t* end = view->text.bytes + view->text.length;
  const uint8_t* word = view->text.bytes + line->textOffset;
  const uint8_t* p = word;
  while (p < end && *p != 0 && *p != ' ') ++p;
  *length = static_cast<int32_t>(p - word);
  while (p < end && *p == ' ') ++p;
  *next = p;
  return word;
}

// A blank line after a record takes a second line of the same height.
void Advance(PageStart& page, const LineRecord* line) {
  page.y += line->height;
  page.remaining -= line->height;
  if (BlankAfter(line)) {
    page.y += line->height;
    page.remaining -= line->height;
  }
}

void DrawSeparator(ArticleView* view, const LineRecord* line, int32_t y) {
  plat::Brush* old = plat::SelectBrush(view->dc, plat::GetStockBrush(plat::StockBlackBrush));
  // The rule is one pixel high, at the line's vertical middle.
  int32_t mid = y + line->height / 2;
  plat::DrawRectangle(view->dc, line->x, mid, line->x + line->width, mid + 1);
  plat::SelectBrush(view->dc, old);
}

void DrawTextLine(ArticleView* view, const TextMode& mode, const LineRecord* line, int32_t y) {
  const uint8_t* run = view->text.bytes + line->textOffset;
  if (line->hangWidth == 0) {
    DrawRun(view, mode, run, line->length, line->x, y, line->width, line->height);
  } else if (line->style & StyleRightToLeft) {
    const PlacedRun word = HangingWordRtl(view, line);
    DrawRun(view, mode, word.text, word.count, word.left, y, word.width, line->height);
    // The hanging word is drawn first, in its column right of the line's own run.
    DrawRun(view, mode, run, line->length, line->x, y, line->width, line->height);
  } else {
    int32_t length = 0;
    const uint8_t* next = nullptr;
    const uint8_t* word = HangingWordLtr(view, line, &length, &next);
    int32_t w = line->hangWidth, count = length;
    // textOffset points at the hanging word; the line's own length bytes start after the word and
    // its spaces, at next.
    MeasureRun(view->dc, mode, word, &w, &count, true);
    DrawRunBox(view->dc, mode, word, count, line->x - line->hangWidth, y, w, line->height, true);
    DrawRun(view, mode, next, line->length, line->x, y, line->width, line->height);
  }
}

}  // namespace

int PaintView(ArticleView* view, bool erase) {
  if (!Paintable(view)) return -1;
  // paints counts every call that gets past the check, erased or not.
  ++view->paints;
  view->linesDrawn = 0;
  PageStart page = FindPageStart(view);
  // Font requests with RequestSetColour change the text colour, so the caller's colour is saved
  // here and given back at the end.
  plat::Colour savedColour = plat::GetTextColour(view->dc);
  plat::Font* kept = SelectStyleFont(view, page.style | RequestSetColour);
  // The whole view is cleared to white before any line is drawn.
  if (erase) FillBox(view->dc, view->left, view->top, view->width, view->height, plat::StockWhiteBrush);
  const TextMode mode = CurrentTextMode();

  for (const LineRecord* line = page.line; line->style != 0; ++line) {
    // A line that would not fit whole is not drawn, and nothing after it is.
    if (page.remaining < line->height) break;
    if (StyleSeparator(line->style)) {
      DrawSeparator(view, line, page.y);
    } else {
      // Only the font-key bits are compared, so alignment or direction changes select no new font.
      if (((line->style ^ page.style) & StyleFontKeyMask) != 0) {
        SelectStyleFont(view, line->style | RequestSetColour);
        page.style = line->style;
      }
      DrawTextLine(view, mode, line, page.y);
    }
    // linesDrawn counts visual lines, blank ones included, the same way topLine does.
    view->linesDrawn += BlankAfter(line) ? 2 : 1;
    Advance(page, line);
  }
  if (kept) plat::SelectFont(view->dc, kept);
  plat::SetTextColour(view->dc, savedColour);
  // The highlight is painted after the text so it overdraws it; a range of 0..0 counts as no hit.
  if (view->hitStart || view->hitEnd) return PaintHitHighlight(view);
  return 0;
}

// Uses the same walk and fit rule as PaintView, so only lines drawn whole count; separators never
// hold text.
bool PageHolds(ArticleView* view, uint32_t first, uint32_t last) {
  if (!Paintable(view)) return false;
  PageStart page = FindPageStart(view);
  for (const LineRecord* line = page.line; line->style != 0; ++line) {
    if (page.remaining < line->height) break;
    if (!StyleSeparator(line->style) && LineHolds(view, line, first, last)) return true;
    Advance(page, line);
  }
  return false;
}

int PaintHitHighlight(ArticleView* view) {
  if (!Paintable(view)) return -1;
  PageStart page = FindPageStart(view);
  // No colour request: HighlightRun and DrawRunColoured set their own colours.
  plat::Font* kept = SelectStyleFont(view, page.style);
  const uint8_t* text = view->text.bytes;
  for (const LineRecord* line = page.line; line->style != 0; ++line) {
    if (page.remaining < line->height) break;
    // A hit in a right-to-left line's hanging word counts for its line.
    bool skip = StyleSeparator(line->style) ||
                !LineHolds(view, line, view->hitStart, view->hitEnd);
    if (!skip) {
      if (((line->style ^ page.style) & StyleFontKeyMask) != 0) {
        SelectStyleFont(view, line->style);
        page.style = line->style;
      }
      const uint8_t* run = text + line->textOffset;
      if (line->hangWidth == 0) {
        HighlightRun(view, text, run, line->length, line->x, page.y, line);
      } else if (line->style & StyleRightToLeft) {
        const PlacedRun word = HangingWordRtl(view, line);
        // The whole fitting part of the hanging word is highlighted, not just the part inside the
        // hit.
        DrawRunColoured(view->dc, CurrentTextMode(), word.text, word.count, word.left, page.y,
                        word.width, line->height, kBlue, kYellow, true);
        HighlightRun(view, text, run, line->length, line->x, page.y, line);
      } else {
        int32_t length = 0;
        const uint8_t* next = nullptr;
        const uint8_t* word = HangingWordLtr(view, line, &length, &next);
        // The left-to-right hanging word starts hangWidth left of the line's x, as DrawTextLine
        // draws it.
        HighlightRun(view, text, word, length, line->x - line->hangWidth, page.y, line);
        HighlightRun(view, text, next, line->length, line->x, page.y, line);
      }
    }
    Advance(page, line);
  }
  if (kept) plat::SelectFont(view->dc, kept);
  return 0;
}

void HighlightRun(ArticleView* view, const uint8_t* text, const uint8_t* run, int32_t length,
                  int32_t x, int32_t y, const LineRecord* line) {
  if (!view || !text || !run || !line) return;
  // k is where the hit starts, counted from the run's first byte; a negative k means the hit began
  // before this run.
  const auto k = static_cast<int32_t>((text + view->hitStart) - run);
  if (k >= 0) {
    // A hit starting past the run's end leaves nothing to draw.
    if (length - k < 0) {
      length = 0;
    } else {
      // Run at 100, length 20, hit 105..110: the first 5 bytes are measured to shift x, and the
      // run becomes 15 bytes at 105.
      int32_t w = kNoLimit, count = k;
      MeasureWithWidthTable(view->widthTable, run, &w, &count);
      run += k;
      x += w;
      length -= k;
    }
  }
  const auto toEnd = static_cast<int32_t>((text + view->hitEnd) - run);
  // hitEnd is exclusive: in the example toEnd is 5, so bytes 105..109 are drawn.
  if (length > toEnd) length = toEnd;
  if (length <= 0) return;

  int32_t w = kNoLimit, count = length;
  MeasureWithWidthTable(view->widthTable, run, &w, &count);
  if (plat::Brush* yellow = plat::CreateSolidBrush(kYellow)) {
    // The band reaches one pixel above and below the line.
    plat::Rect band{x, y - 1, x + w, y + line->height + 1};
    plat::FillRect(view->dc, &band, yellow);
    plat::DeleteBrush(yellow);
  }
  plat::Colour oldText = plat::SetTextColour(view->dc, kBlue);
  plat::Colour oldBack = plat::SetBackColour(view->dc, kYellow);
  DrawRun(view, CurrentTextMode(), run, length, x, y, w, line->height);
  plat::SetBackColour(view->dc, oldBack);
  plat::SetTextColour(view->dc, oldText);
}

void DrawTitleBanner(ArticleView* view) {
  if (!view || !view->text.bytes) return;
  TextSpan title, subtitle;
  // The length plus 2 takes in the two zero bytes that end the decoded text, as in LayoutArticle.
  FindArticleTitles(view->text.bytes, view->text.length + 2, &title, &subtitle);
  if (!title.text && !subtitle.text) return;

  // The banner's font request sets the text colour: give it back after.
  const plat::Colour savedColour = plat::GetTextColour(view->dc);
  plat::Font* kept = SelectStyleFont(view, kBannerFont);
  const int32_t rows = (title.text && subtitle.text) ? 2 : 1;
  plat::TextMetrics tm{};
  plat::GetTextMetrics(view->dc, &tm);
  const int32_t H = tm.height;
  const TextMode mode = CurrentTextMode();

  struct Row {
    const uint8_t* text;
    int32_t length;
    int32_t width;
  } lines[2] = {};
  int n = 0;
  for (const TextSpan* span : {&title, &subtitle}) {
    if (!span->text) continue;
    // Each title is cut to what fits the view's width; count becomes the bytes that fit.
    int32_t w = view->width, count = static_cast<int32_t>(span->length);
    MeasureRun(view->dc, mode, span->text, &w, &count);
    lines[n++] = {span->text, count, w};
  }
  // With one title, lines[1] stays zeroed, so the single width wins.
  int32_t widest = lines[0].width > lines[1].width ? lines[0].width : lines[1].width;
  // Widest 200 with H 16 gives 200 + 2*20 = 240, capped at the view's width.
  int32_t B = widest + 2 * (H + 4);
  if (B >= view->width) B = view->width;

  plat::Rect r;
  r.left = view->left + (view->width - B) / 2;
  r.right = r.left + B;
  r.bottom = view->top + view->height - 2;
  // The box is rows*H + 10 high; the five frame rings take 5 pixels off each side, leaving exactly
  // rows*H inside.
  r.top = view->top + view->height - rows * H - 12;

  plat::Brush* oldBrush = plat::SelectBrush(view->dc, plat::GetStockBrush(plat::StockNullBrush));
  // The null brush makes each rectangle an outline only; the rings go from the outside in: red,
  // red, white, blue, blue.
  const plat::Colour frame[] = {kRed, kRed, kWhite, kBlue, kBlue};
  for (plat::Colour colour : frame) {
    if (plat::Pen* pen = plat::CreateSolidPen(1, colour)) {
      plat::Pen* oldPen = plat::SelectPen(view->dc, pen);
      plat::DrawRectangle(view->dc, r.left, r.top, r.right, r.bottom);
      plat::SelectPen(view->dc, oldPen);
      plat::DeletePen(pen);
    }
    ++r.left;
    ++r.top;
    --r.right;
    --r.bottom;
  }
  plat::SelectBrush(view->dc, oldBrush);
  if (plat::Brush* yellow = plat::CreateSolidBrush(kYellow)) {
    // r has shrunk past all five rings, so the fill leaves the frame as drawn.
    plat::FillRect(view->dc, &r, yellow);
    plat::DeleteBrush(yellow);
  }
  const int32_t inner = r.right - r.left;
  int32_t top = r.top;
  for (int i = 0; i < n; ++i) {
    // An empty row is skipped without moving the next row down.
    if (lines[i].length == 0) continue;
    DrawRunColoured(view->dc, mode, lines[i].text, lines[i].length,
                    r.left + (inner - lines[i].width) / 2, top, lines[i].width, H, kRed, kYellow);
    top += H;
  }
  if (kept) plat::SelectFont(view->dc, kept);
  plat::SetTextColour(view->dc, savedColour);
}
