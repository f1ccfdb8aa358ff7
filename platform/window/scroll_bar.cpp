// The vertical scroll bar the platform draws at a window's right edge: its
// range and position, its geometry and picture, and what the stylus and the
// wheel do on it.
#include <algorithm>
#include <cstdlib>

#include "platform/graphics/graphics_internal.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace wm {

namespace {

// The shortest thumb, in pixels, that a page-sized thumb is cut down to on a long range, so it
// stays big enough to grab.
constexpr int32_t kMinThumb = 8;
// The desktop's convention: one notch of the wheel moves three lines.
constexpr int32_t kWheelLinesPerNotch = 3;
// A held arrow or track steps once, again after a pause that tells a press
// from a hold, and then steadily.
constexpr uint32_t kRepeatDelayMs = 400;
constexpr uint32_t kRepeatIntervalMs = 50;

// Fills for the track, the button faces, a pressed part, the one-pixel edges and the arrows, with
// a lighter arrow while the bar has nothing to scroll.
constexpr uint32_t kTrackPixel = 0xE8E8E8;
constexpr uint32_t kButtonPixel = 0xC8C8C8;
constexpr uint32_t kPressedPixel = 0x909090;
constexpr uint32_t kEdgePixel = 0x606060;
constexpr uint32_t kArrowPixel = 0x000000;
constexpr uint32_t kDisabledArrowPixel = 0xA0A0A0;

// All positions are in window coordinates, the same ones BarRect gives: the up button sits at the
// top of the bar, the down button at its bottom, and the track lies between them; thumbTop is an
// absolute y inside the track.
struct BarGeometry {
  Rect bar, up, down;
  int32_t trackTop, trackBottom;
  int32_t thumbTop, thumbLength;  // thumbLength 0: no thumb
};

// The last position the thumb can take: a page's worth before the end.
int32_t MaxPos(const ScrollBarState& s) {
  // Example: min 0, max 99, page 10 gives 99 - 9 = 90; page 0 gives 99. The result is never below
  // min, so a page as large as the range leaves one position.
  const int64_t m = int64_t{s.max} - (s.page > 0 ? int64_t{s.page} - 1 : 0);
  return static_cast<int32_t>(std::max<int64_t>(m, s.min));
}

// Maps pos linearly onto the free room of the track. Example: track 100..300, thumb 40, room 160,
// min 0, MaxPos 90, pos 45 gives 100 + 45 * 160 / 90 = 180. With no span or no room the thumb
// stays at the track's top.
int32_t ThumbTopFor(const BarGeometry& g, const ScrollBarState& s, int32_t pos) {
  const int64_t span = int64_t{MaxPos(s)} - s.min;
  const int32_t room = g.trackBottom - g.trackTop - g.thumbLength;
  if (span <= 0 || room <= 0) return g.trackTop;
  const int64_t at = std::clamp<int64_t>(int64_t{pos} - s.min, 0, span);
  return g.trackTop + static_cast<int32_t>(at * room / span);
}

// dragPosition true places the thumb at trackPos while a drag is on, which is what DrawBar shows.
// Hit testing and the stylus code pass false, so the thumb's parts follow the committed pos.
BarGeometry Geometry(const PlatWindow* w, bool dragPosition) {
  BarGeometry g{};
  g.bar = BarRect(w);
  const int32_t h = g.bar.bottom - g.bar.top;
  // On a bar shorter than two arrows each button gets half, so the two never overlap.
  const int32_t arrow = std::min(kScrollArrowHeight, h / 2);
  g.up = Rect{g.bar.left, g.bar.top, g.bar.right, g.bar.top + arrow};
  g.down = Rect{g.bar.left, g.bar.bottom - arrow, g.bar.right, g.bar.bottom};
  g.trackTop = g.up.bottom;
  g.trackBottom = g.down.top;
  const ScrollBarState& s = w->vbar;
  const int32_t track = g.trackBottom - g.trackTop;
  // thumbLength stays 0 here, and every caller reads that as no thumb at all.
  if (!BarUsable(s) || track <= 0) return g;
  int64_t length = kScrollArrowHeight;  // without a page, a square thumb
  if (s.page > 0) {
    const int64_t range = int64_t{s.max} - s.min + 1;
    // Example: track 200, page 10, range 0..99 (100 values) gives 200 * 10 / 100 = 20; a result
    // below kMinThumb becomes kMinThumb.
    length = std::max<int64_t>(kMinThumb, track * int64_t{s.page} / range);
  }
  // Capped at the track, so a minimum thumb on a tiny track still fits inside it.
  g.thumbLength = static_cast<int32_t>(std::min<int64_t>(length, track));
  g.thumbTop = ThumbTopFor(g, s, dragPosition && s.dragging ? s.trackPos : s.pos);
  return g;
}

// A button face: filled, with a one-pixel edge.
void Button(Surface* s, const Rect& r, uint32_t face) {
  gfx::FillPixels(s, r, kEdgePixel);
  gfx::FillPixels(s, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, face);
}

// A filled triangle pointing up or down, centred in r.
void Arrow(Surface* s, const Rect& r, bool up, uint32_t pixel) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // About a third of the button's shorter side, at least one row; row i is 2 * half + 2 pixels
  // wide, so each row differs from the next by two pixels.
  const int32_t rows = std::max(1, std::min(w, h) / 3);
  const int32_t cx = r.left + w / 2, top = r.top + (h - rows) / 2;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t half = up ? i : rows - 1 - i;
    gfx::FillPixels(s, Rect{cx - half - 1, top + i, cx + half + 1, top + i + 1}, pixel);
  }
}

// The code and the position share wParam through PackWords; lParam is always 0.
void SendScroll(PlatWindow* w, uint32_t code, int32_t pos) {
  SendToWindow(w, MsgVScroll, static_cast<uintptr_t>(PackWords(static_cast<int32_t>(code), pos)), 0);
}

// The step of a part that repeats while held; false for the others.
bool StepCode(ScrollPart part, uint32_t* code) {
  switch (part) {
    case ScrollPartUpArrow: *code = ScrollLineUp; return true;
    case ScrollPartDownArrow: *code = ScrollLineDown; return true;
    case ScrollPartPageUp: *code = ScrollPageUp; return true;
    case ScrollPartPageDown: *code = ScrollPageDown; return true;
    default: return false;
  }
}

}  // namespace

// Needs at least two positions and a page no longer than max - min, counted in 64 bits so wide
// ranges cannot overflow. Example: min 0, max 99 with page 100 is not usable; with page 99 it is.
bool BarUsable(const ScrollBarState& s) {
  return s.max > s.min && (s.page == 0 || int64_t{s.page} <= int64_t{s.max} - s.min);
}

Rect BarRect(const PlatWindow* w) {
  // Without the style the rectangle is empty, and ClientRectInWindow then reserves no column for a
  // bar.
  if (!(w->style & WinStyleVScroll)) return Rect{0, 0, 0, 0};
  const Rect c = ClientRectInWindow(w);
  // The column just right of the client area, kScrollBarWidth wide; it is the same column
  // ClientRectInWindow subtracts from the client.
  return Rect{c.right, c.top, c.right + kScrollBarWidth, c.bottom};
}

ScrollPart BarPartAt(const PlatWindow* w, int32_t x, int32_t y) {
  const BarGeometry g = Geometry(w, false);
  // A bar with nothing to scroll reports no part at all, so pressing its arrows does nothing.
  if (!gfx::Contains(g.bar, x, y) || !BarUsable(w->vbar)) return ScrollPartNone;
  if (gfx::Contains(g.up, x, y)) return ScrollPartUpArrow;
  if (gfx::Contains(g.down, x, y)) return ScrollPartDownArrow;
  // Without a thumb the track reports no part either, so a press on it starts no paging.
  if (g.thumbLength == 0) return ScrollPartNone;
  if (y < g.thumbTop) return ScrollPartPageUp;
  if (y >= g.thumbTop + g.thumbLength) return ScrollPartPageDown;
  return ScrollPartThumb;
}

void DrawBar(PlatWindow* w) {
  Surface* s = &w->frame;
  // No frame pixels (none were allocated, or the allocation failed) means nothing to draw on.
  if (!s->pixels || !(w->style & WinStyleVScroll)) return;
  const BarGeometry g = Geometry(w, true);
  const ScrollBarState& b = w->vbar;
  const bool usable = BarUsable(b);
  gfx::FillPixels(s, g.bar, kTrackPixel);
  // A one-pixel edge down the left side divides the bar from the client area.
  gfx::FillPixels(s, Rect{g.bar.left, g.bar.top, g.bar.left + 1, g.bar.bottom}, kEdgePixel);
  Button(s, g.up, b.pressedPart == ScrollPartUpArrow ? kPressedPixel : kButtonPixel);
  Button(s, g.down, b.pressedPart == ScrollPartDownArrow ? kPressedPixel : kButtonPixel);
  const uint32_t arrow = usable ? kArrowPixel : kDisabledArrowPixel;
  Arrow(s, g.up, true, arrow);
  Arrow(s, g.down, false, arrow);
  // Only the stretch of track between the thumb and the pressed side is darkened, which shows the
  // direction of the paging.
  if (b.pressedPart == ScrollPartPageUp && g.thumbLength > 0)
    gfx::FillPixels(s, Rect{g.bar.left + 1, g.trackTop, g.bar.right, g.thumbTop}, kPressedPixel);
  if (b.pressedPart == ScrollPartPageDown && g.thumbLength > 0)
    gfx::FillPixels(s, Rect{g.bar.left + 1, g.thumbTop + g.thumbLength, g.bar.right, g.trackBottom},
                    kPressedPixel);
  // The thumb goes on last, over the track and any pressed fill, and looks pressed while it is
  // being dragged.
  if (g.thumbLength > 0)
    Button(s, Rect{g.bar.left, g.thumbTop, g.bar.right, g.thumbTop + g.thumbLength},
           b.dragging ? kPressedPixel : kButtonPixel);
}

// Screen coordinates become window coordinates, the same system BarPartAt and Geometry use. w is
// held across the sends below; Live afterwards tells whether a procedure disposed of it.
intptr_t BarFrameStylus(PlatWindow* w, uint32_t message, int32_t screenX, int32_t screenY) {
  int32_t ox, oy;
  ScreenOrigin(w, &ox, &oy);
  const int32_t x = screenX - ox, y = screenY - oy;
  ScrollBarState& b = w->vbar;
  Hold hold(w);
  if (message == MsgFrameStylusDown) {
    const ScrollPart part = BarPartAt(w, x, y);
    // A press on no part leaves the bar's state untouched, so the moves and the release that
    // follow are ignored.
    if (part == ScrollPartNone) return 0;
    b.pressedPart = part;
    b.stylusX = x;
    b.stylusY = y;
    w->frameDirty = true;
    MarkChanged();
    uint32_t code = 0;
    if (StepCode(part, &code)) {
      SendScroll(w, code, 0);
      // The repeat is armed only if the window outlived the first step and its procedure left the
      // same part pressed; the first repeat comes after kRepeatDelayMs.
      if (Live(w) && w->vbar.pressedPart == part) SetDeadline(w, kBarRepeatDeadline, kRepeatDelayMs, MsgFrameRepeat);
    } else if (part == ScrollPartThumb) {
      // Geometry without the drag position, so the offset is measured from where the thumb is
      // drawn now.
      const BarGeometry g = Geometry(w, false);
      b.dragging = true;
      // Keeps the grab point under the stylus: grabbing at y 190 on a thumb whose top is at 180
      // gives 10, and every later move puts the thumb's top 10 pixels above the stylus.
      b.dragOffset = y - g.thumbTop;
      b.trackPos = b.pos;
    }
    return 0;
  }
  // Moves and releases after a press that hit nothing, or after the press was ended, are ignored.
  if (b.pressedPart == ScrollPartNone) return 0;
  if (message == MsgFrameStylusMove) {
    b.stylusX = x;
    b.stylusY = y;
    // An arrow or track press only records where the stylus is, so BarRepeat can tell whether it
    // is still over the pressed part.
    if (!b.dragging) return 0;
    const BarGeometry g = Geometry(w, false);
    const int32_t room = g.trackBottom - g.trackTop - g.thumbLength;
    const int64_t span = int64_t{MaxPos(b)} - b.min;
    int32_t pos = b.trackPos;
    // Without room or span the position cannot move, so nothing is sent.
    if (room > 0 && span > 0) {
      const int64_t top = std::clamp<int64_t>(int64_t{y} - b.dragOffset - g.trackTop, 0, room);
      // The inverse of ThumbTopFor, rounded to nearest: room 160, span 90, thumb top at 80 gives
      // (7200 + 80) / 160 = 45.
      pos = static_cast<int32_t>(b.min + (top * span + room / 2) / room);
    }
    // The procedure hears ScrollThumbTrack only when the position actually changes, not on every
    // move.
    if (pos != b.trackPos) {
      b.trackPos = pos;
      w->frameDirty = true;
      MarkChanged();
      SendScroll(w, ScrollThumbTrack, pos);
    }
    return 0;
  }
  // Release: a drag reports where the thumb was let go; every press ends
  // with the end-of-scroll code.
  const bool dragged = b.dragging;
  // Read before the state is cleared, since the sends below go to the window's procedure.
  const int32_t pos = b.trackPos;
  CancelDeadline(w, kBarRepeatDeadline);
  b.dragging = false;
  b.pressedPart = ScrollPartNone;
  w->frameDirty = true;
  MarkChanged();
  // A drag reports its final position before the end code.
  if (dragged) SendScroll(w, ScrollThumbPosition, pos);
  // The end code goes out only if the window outlived the position message.
  if (Live(w)) SendScroll(w, ScrollEnd, 0);
  return 0;
}

// Runs when the repeat deadline fires. It re-arms the deadline before stepping, so a press goes on
// repeating until the release cancels it.
void BarRepeat(PlatWindow* w) {
  const ScrollPart part = w->vbar.pressedPart;
  uint32_t code = 0;
  if (!StepCode(part, &code)) return;  // released, or the press was taken away
  Hold hold(w);
  // Steady repeats every kRepeatIntervalMs after the first, longer delay.
  SetDeadline(w, kBarRepeatDeadline, kRepeatIntervalMs, MsgFrameRepeat);
  // Off its part (or with the thumb come under it, on the track) the hold
  // waits: back on the part it goes on stepping.
  if (BarPartAt(w, w->vbar.stylusX, w->vbar.stylusY) == part) SendScroll(w, code, 0);
}

// Positive notches scroll up. Example: -2 notches give 2 * 3 = 6 line-down codes.
void BarWheel(PlatWindow* w, int32_t notches) {
  Hold hold(w);
  const uint32_t code = notches > 0 ? ScrollLineUp : ScrollLineDown;
  // Capped at 100 notches, at most 300 sends; the loop also stops as soon as the window is gone.
  const int32_t count = std::min(std::abs(notches), 100) * kWheelLinesPerNotch;
  for (int32_t i = 0; i < count && Live(w); ++i) SendScroll(w, code, 0);
}

}  // namespace wm

using namespace wm;

// Only the vertical bar is handled, and a null or undersized info is rejected, returning 0 as it
// would for a position of 0.
int32_t WriteScrollBar(Window w, int32_t bar, const ScrollInfo* info, bool redraw) {
  if (!Live(w) || bar != ScrollBarVertical || !info || info->size < sizeof(ScrollInfo)) return 0;
  ScrollBarState& b = w->vbar;
  if (info->mask & ScrollMaskRange) {
    b.min = info->min;
    // A max below min is raised to min, so the range always holds at least one value.
    b.max = std::max(info->min, info->max);
  }
  if (info->mask & ScrollMaskPage) b.page = info->page;
  const int64_t range = int64_t{b.max} - b.min + 1;
  // Example: min 0, max 9 with page 50 stores page 10; the page never exceeds the number of
  // positions.
  if (int64_t{b.page} > range) b.page = static_cast<uint32_t>(range);
  if (info->mask & ScrollMaskPos) b.pos = info->pos;
  // Whatever was written, pos ends within min..MaxPos, and that clamped value is what the function
  // returns.
  b.pos = std::clamp(b.pos, b.min, MaxPos(b));
  // During a drag the thumb keeps following the stylus instead of jumping to the written position.
  if (!b.dragging) b.trackPos = b.pos;
  if (!(w->style & WinStyleVScroll) && BarUsable(b)) {
    // The bar appears the first time there is something to scroll, and then
    // stays: a bar that came and went would resize the client each time.
    Hold hold(w);
    const int32_t oldCw = w->client.width, oldCh = w->client.height;
    w->style |= WinStyleVScroll;
    UpdateFrameLayout(w);
    // The procedure hears MsgSize only if adding the bar changed the client size.
    if (w->client.width != oldCw || w->client.height != oldCh)
      SendToWindow(w, MsgSize, 0, PackWords(w->client.width, w->client.height));
    // The procedure disposed of the window while handling the size change.
    if (!Live(w)) return 0;
  }
  if (redraw) {
    w->frameDirty = true;
    MarkChanged();
  }
  return b.pos;
}

// Returns false for the horizontal bar or for a null or undersized info.
bool ReadScrollBar(Window w, int32_t bar, ScrollInfo* info) {
  if (!Live(w) || bar != ScrollBarVertical || !info || info->size < sizeof(ScrollInfo)) return false;
  // A bar that never appeared reports nothing, even though its stored state exists.
  if (!(w->style & WinStyleVScroll)) return false;
  const ScrollBarState& b = w->vbar;
  if (info->mask & ScrollMaskRange) {
    info->min = b.min;
    info->max = b.max;
  }
  if (info->mask & ScrollMaskPage) info->page = b.page;
  if (info->mask & ScrollMaskPos) info->pos = b.pos;
  // Outside a drag the track position equals pos.
  if (info->mask & ScrollMaskTrackPos) info->trackPos = b.dragging ? b.trackPos : b.pos;
  return true;
}

// Unknown indices give 0; the width and height of a border share one constant, as do those of an
// edge.
int32_t SystemMetric(int32_t index) {
  const World& W = TheWorld();
  switch (index) {
    case MetricScreenWidth: return W.width;
    case MetricScreenHeight: return W.height;
    case MetricVScrollWidth: return kScrollBarWidth;
    case MetricCaptionHeight: return kCaptionHeight;
    case MetricBorderWidth:
    case MetricBorderHeight: return kBorderWidth;
    case MetricVScrollArrowHeight: return kScrollArrowHeight;
    case MetricEdgeWidth:
    case MetricEdgeHeight: return kEdgeWidth;
    default: return 0;
  }
}

}  // namespace plat
