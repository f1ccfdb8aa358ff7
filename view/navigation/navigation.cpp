/*
 * Hosts the article view in the main window and moves it. OpenArticleView builds the view inside
 * the client area, less the bar and the gutter, and lays out the current article. ScrollView is
 * where topLine moves by steps, and the key, scroll-bar and tap handlers each follow it with
 * UpdateScrollBar. Jumps first call NoteJumpFrom, which records the history and the book being
 * left in g_app.bookPlaces, and then ShowPlace, which loads through LoadArticle only when another
 * article is needed, repaints and calls the hook. State is shared through g_app: view,
 * currentArticle, savedTopLine, savedTopOffset, bookPlaces and history.
 */
#include "view/navigation/navigation.h"

#include "content/text_resource.h"
#include "platform/base/message_box.h"
#include "platform/window/window.h"
#include "shell/state/app_globals.h"
#include "shell/state/out_of_memory.h"
#include "view/layout/layout.h"
#include "view/layout/paint.h"

namespace {

constexpr int32_t kInitialLineCapacity = 100;

NavigationHook g_hook = {nullptr};

// A step field of the flags: only the values 2 and 4 select half pages.
int32_t PageStep(const ArticleView* view, uint32_t mask, uint32_t shift) {
  // The field is masked and then shifted down. With linesDrawn 20, fields 2 and 4 give 10; any
  // other value gives 19, which keeps one line of the old page on screen.
  const uint32_t field = (g_app.displayFlags & mask) >> shift;
  return field == 2 || field == 4 ? view->linesDrawn / 2 : view->linesDrawn - 1;
}

int32_t KeyPageStep(const ArticleView* view) { return PageStep(view, KeyPageStepMask, KeyPageStepShift); }
int32_t TapPageStep(const ArticleView* view) { return PageStep(view, TapPageStepMask, TapPageStepShift); }

}  // namespace

void SetNavigationHook(const NavigationHook& hook) { g_hook = hook; }

void TellArticleShown() {
  if (g_hook.articleShown) g_hook.articleShown();
}

int ScrollView(ArticleView* view, int32_t delta, bool repaint, bool clamp) {
  if (!view) return ScrollNoView;
  // c is the current top line and a is the wanted one.
  const int32_t c = view->topLine;
  int32_t a = c + delta;
  if (a < 0) {
    a = 0;
  } else if (clamp || a >= view->visualLineCount) {
    if (a >= c && c >= view->lastPageStart) return ScrollUnchanged;
    // The line count itself lies past the last line: a page starting there
    // would be empty.
    if (a >= view->visualLineCount) a = view->lastPageStart;
  }
  // With repaint, no move means no paint, so the caller gets ScrollUnchanged rather than
  // PaintView's result.
  if (repaint && a == c) return ScrollUnchanged;
  const bool changed = a != c;
  if (changed) view->topLine = static_cast<uint16_t>(a);
  // Reached with repaint only when topLine changed, so the result is PaintView's.
  if (repaint) return PaintView(view, true);
  return changed ? ScrollMoved : ScrollUnchanged;
}

void UpdateScrollBar(plat::PlatWindow* window) {
  // Does nothing unless the scroll-bar flag is set. The range is 0..lastPageStart, so the thumb's
  // far end matches the last top line ScrollView moves to by clamping; without a view, both range
  // and position are 0.
  if (!(g_app.displayFlags & FlagScrollBar)) return;
  const ArticleView* view = g_app.view;
  plat::ScrollInfo info{};
  info.size = sizeof info;
  info.mask = plat::ScrollMaskRange | plat::ScrollMaskPos;
  info.min = 0;
  info.max = view ? view->lastPageStart : 0;
  info.pos = view ? view->topLine : 0;
  // A null window falls back to the main window.
  plat::WriteScrollBar(window ? window : g_app.mainWindow, plat::ScrollBarVertical, &info, true);
}

bool TapToPage(plat::PlatWindow* window, ArticleView* view, int32_t x, int32_t y, bool repaint) {
  if (!view) return false;
  // The tap area is the view rectangle grown by the gutter on every side, so taps in the gutter
  // also count.
  const int32_t g = g_app.surroundingGutter;
  if (x < view->left - g || x > view->left + view->width + g || y < view->top - g ||
      y > view->top + view->height + g) {
    return false;
  }
  if (!(g_app.displayFlags & FlagTapPaging)) return false;
  // The area is split at its middle along y or along x, depending on the flag; a tap before the
  // middle pages back.
  const bool byY = (g_app.displayFlags & FlagTapTopBottom) != 0;
  const int32_t coordinate = byY ? y : x;
  const int32_t middle = byY ? view->top + view->height / 2 : view->left + view->width / 2;
  int32_t n = TapPageStep(view);
  // With linesDrawn 0 the step is -1, so the sign is dropped here and the tap's side alone sets
  // the direction.
  if (n < 0) n = -n;
  ScrollView(view, coordinate < middle ? -n : n, repaint, true);
  UpdateScrollBar(window);
  return true;
}

intptr_t OpenArticleView(plat::PlatWindow* window) {
  plat::DeviceContext* dc = plat::AcquireWindowDC(window);
  plat::Rect r{};
  plat::WindowClientRect(window, &r);
  // The bar's height comes off the bottom or the top, matching where the menu bar sits.
  if (g_app.menuBarOnBottom) {
    r.bottom -= g_app.barHeight;
  } else {
    r.top += g_app.barHeight;
  }
  const int32_t g = g_app.surroundingGutter;
  // The gutter comes off each side only when more than twice its size remains: height 280 with
  // gutter 4 becomes 272, height 6 stays 6.
  if (r.bottom - r.top > 2 * g) {
    r.top += g;
    r.bottom -= g;
  }
  if (r.right - r.left > 2 * g) {
    r.left += g;
    r.right -= g;
  }
  g_app.view = CreateView(dc, &r, &g_app.fontChoice, kInitialLineCapacity);
  if (!g_app.view) {
    // Nobody else would give the context back.
    plat::ReturnWindowDC(window, dc);
    return 1;
  }
  // The place first: running out of memory below saves the view's line.
  g_app.view->topLine = g_app.savedTopLine;
  int32_t error = 0;
  // If this load fails, g_app.view stays created; out of memory aborts and any other error shows
  // the message box.
  TextBuffer text = LoadTextResource(g_app.currentArticle, &error);
  if (!text.bytes) {
    if (error == LoadErrorNoMemory) return AbortOutOfMemory();
    return plat::ShowMessageBox(window, u"Resource not found", u"Error",
                                plat::MsgBoxOk | plat::MsgBoxIconWarning);
  }
  const uint32_t length = text.length;
  if (LayoutArticle(g_app.view, text, false) == LayoutOutOfMemory) return AbortOutOfMemory();
  // The stored offset names the same text at any width; an offset past the
  // article (a file from another text) leaves the line number.
  if (g_app.hasSavedTopOffset && g_app.savedTopOffset < length)
    ScrollToTextOffset(g_app.view, g_app.savedTopOffset);
  UpdateScrollBar(window);
  return 0;
}

void ResizeArticleView(plat::PlatWindow* window, int32_t width, int32_t height) {
  const int32_t g = g_app.surroundingGutter;
  // As in OpenArticleView, the gutter is removed only when it fits and the bar's height comes off
  // the height. ResizeView and the scroll-bar update run only on a real change of size.
  const int32_t w = width > 2 * g ? width - 2 * g : width;
  const int32_t h = height > 2 * g ? height - 2 * g : height;
  ArticleView* view = g_app.view;
  if (!view) return;
  if (w != view->width || h - g_app.barHeight != view->height) {
    ResizeView(view, w, h - g_app.barHeight);
    UpdateScrollBar(window);
  }
}

void PaintArticleWindow(plat::PlatWindow* window, plat::DeviceContext* dc, uint32_t flags) {
  plat::PaintInfo info{};
  // A null dc means this is a paint message, so StartPaint and FinishPaint bracket the work; a
  // given dc is not passed on to PaintView.
  const bool ownPaint = dc == nullptr;
  if (ownPaint) plat::StartPaint(window, &info);
  // kPaintAll contains both the kPaintView and the kPaintErase bits.
  if ((flags & kPaintView) && g_app.view) PaintView(g_app.view, (flags & kPaintErase) != 0);
  if (ownPaint) plat::FinishPaint(window, &info);
}

void RepaintArticleView(plat::PlatWindow* window, uint32_t flags) {
  if (!window) window = g_app.mainWindow;
  // When no context can be had, nothing is painted, but the scroll bar is still written.
  plat::DeviceContext* dc = plat::AcquireWindowDC(window);
  if (dc) {
    PaintArticleWindow(window, dc, flags);
    plat::ReturnWindowDC(window, dc);
  }
  UpdateScrollBar(window);
}

void SelectArticle(uint16_t n) {
  // Article 0 only means "start at 1 if nothing is chosen"; an article already open is left alone.
  if (n == 0) {
    if (g_app.currentArticle != 0) return;
    g_app.currentArticle = 1;
    g_app.savedTopLine = 0;
    g_app.hasSavedTopOffset = false;
    return;
  }
  // Reselecting the current article keeps its saved line and offset; any other article clears
  // them, so it opens at its start.
  if (n == g_app.currentArticle) return;
  g_app.currentArticle = n;
  g_app.savedTopLine = 0;
  g_app.hasSavedTopOffset = false;
}

namespace {

// Makes article n the current one and lays it out in the view from its
// first line, without painting. 0, or 1 when it could not be loaded.
int LoadArticle(uint16_t n) {
  const uint16_t previous = g_app.currentArticle;
  SelectArticle(n);
  int32_t error = 0;
  TextBuffer text = LoadTextResource(g_app.currentArticle, &error);
  if (!text.bytes) {
    // The previous article is restored so that currentArticle keeps naming the article whose text
    // the view still holds.
    g_app.currentArticle = previous;
    // Only a missing or broken article is passed over in silence.
    if (error == LoadErrorNoMemory) AbortOutOfMemory();
    return 1;
  }
  if (g_app.view) {
    g_app.view->topLine = 0;
    if (LayoutArticle(g_app.view, text, true) == LayoutOutOfMemory) {
      AbortOutOfMemory();
      return 1;
    }
  } else {
    // Without a view the loaded text has nowhere to go, so it is released here.
    ReleaseText(&text);
  }
  return 0;
}

// Shows `place` (loading its article when it is not on screen), without
// noting a jump. 0, or 1 when the article could not be loaded.
int ShowPlace(plat::PlatWindow* window, ReadingPlace place) {
  ArticleView* view = g_app.view;
  // The article is loaded when it differs from the current one or the view has no text. The place
  // being left goes into bookPlaces only after the load succeeds, so a failed load leaves both the
  // article and bookPlaces as they were.
  if (place.article != g_app.currentArticle || !view || !view->text.bytes) {
    const ReadingPlace left = CurrentPlace();
    if (LoadArticle(place.article) != 0) return 1;
    if (left.article >= 1 && left.article <= kArticleCount) g_app.bookPlaces[left.article - 1] = left.offset;
  }
  if (view) {
    view->topLine = 0;
    if (place.offset != 0) ScrollToTextOffset(view, place.offset);
    view->hitStart = view->hitEnd = 0;
  }
  // Repaints and calls the hook even when there is no view.
  RepaintArticleView(window, kPaintAll);
  TellArticleShown();
  return 0;
}

}  // namespace

ReadingPlace CurrentPlace() {
  const ArticleView* view = g_app.view;
  // The offset is 0 when there is no view, no lines, or TopTextOffset gives nothing positive.
  const int32_t top = view && view->lines ? TopTextOffset(view) : -1;
  return {g_app.currentArticle, static_cast<uint16_t>(top > 0 ? top : 0)};
}

void NoteJumpFrom(ReadingPlace from) {
  NoteJump(&g_app.history, from);
  // An article outside 1..kArticleCount still goes into the history, but not into bookPlaces.
  if (from.article >= 1 && from.article <= kArticleCount) g_app.bookPlaces[from.article - 1] = from.offset;
}

int GoToArticle(plat::PlatWindow* window, uint16_t n) {
  if (n < 1 || n > kArticleCount) return 1;
  const ReadingPlace from = CurrentPlace();
  // The jump is recorded first. For the book already on screen, the place is offset 0; for any
  // other book, it is that book's bookPlaces entry.
  NoteJumpFrom(from);
  // A book opens where it was left.
  return ShowPlace(window, {n, n == from.article ? uint16_t{0} : g_app.bookPlaces[n - 1]});
}

int GoToPlace(plat::PlatWindow* window, uint16_t n, uint16_t offset) {
  NoteJumpFrom(CurrentPlace());
  return ShowPlace(window, {n, offset});
}

bool GoBack(plat::PlatWindow* window) {
  ReadingPlace to{};
  if (!StepBack(&g_app.history, CurrentPlace(), &to)) return false;
  ShowPlace(window, to);
  return true;
}

bool GoForward(plat::PlatWindow* window) {
  ReadingPlace to{};
  if (!StepForward(&g_app.history, CurrentPlace(), &to)) return false;
  ShowPlace(window, to);
  return true;
}

uint16_t NeighbourArticle(uint16_t n, int32_t delta) {
  // Wraps at both ends: with twelve articles, 12 + 1 gives 1 and 1 - 1 gives 12. A larger delta
  // that overshoots lands on the first or last article, not further round.
  const int32_t next = n + delta;
  if (next > kArticleCount) return 1;
  if (next < 1) return kArticleCount;
  return static_cast<uint16_t>(next);
}

void StepArticle(plat::PlatWindow* window, int32_t delta) {
  GoToArticle(window, NeighbourArticle(g_app.currentArticle, delta));
}

bool HandleViewKey(plat::PlatWindow* window, uint32_t key) {
  ArticleView* view = g_app.view;
  // Keys from KeyPageUp to KeyDown are tested as one range. Inside that range, a missing view
  // still consumes the key.
  if (key < plat::KeyPageUp || key > plat::KeyDown) return false;
  if (!view) return true;
  if (key == plat::KeyLeft || key == plat::KeyRight) {
    StepArticle(window, key == plat::KeyLeft ? -1 : 1);
    return true;
  }
  int32_t step = 0;
  switch (key) {
    case plat::KeyPageUp:
      step = -KeyPageStep(view);
      break;
    case plat::KeyPageDown:
      step = KeyPageStep(view);
      break;
    case plat::KeyEnd:
      step = view->lastPageStart != 0 ? view->lastPageStart : KeyPageStep(view);
      break;
    case plat::KeyHome:
      step = view->topLine != 0 ? -view->topLine : -KeyPageStep(view);
      break;
    case plat::KeyUp:
      step = -1;
      break;
    default:
      step = 1;
      break;
  }
  ScrollView(view, step, true, true);
  UpdateScrollBar(window);
  return true;
}

void HandleViewScrollBar(plat::PlatWindow* window, uintptr_t wParam, intptr_t lParam) {
  ArticleView* view = g_app.view;
  int32_t step = 0;
  if (view) {
    // For the thumb messages the step is the thumb position minus topLine, so ScrollView lands on
    // the thumb's line within its clamping.
    const int32_t thumb = plat::SignedHighWord(wParam);
    switch (plat::LowWord(wParam)) {
      case plat::ScrollLineUp:
        step = -1;
        break;
      case plat::ScrollLineDown:
      case plat::ScrollBottom:
        step = 1;
        break;
      case plat::ScrollPageUp:
        // Scroll-bar pages always move by linesDrawn - 1, whatever the step flags say.
        step = 1 - view->linesDrawn;
        break;
      case plat::ScrollPageDown:
        step = view->linesDrawn - 1;
        break;
      case plat::ScrollThumbPosition:
      case plat::ScrollThumbTrack:
        step = thumb - view->topLine;
        break;
      case plat::ScrollTop:
        step = -view->topLine;
        break;
      default:
        break;
    }
    if (step != 0) ScrollView(view, step, true, true);
  }
  // The default procedure runs for every message; the bar is rewritten only when a step was taken.
  plat::DefaultWindowProc(window, plat::MsgVScroll, wParam, lParam);
  if (step != 0) UpdateScrollBar(window);
}
