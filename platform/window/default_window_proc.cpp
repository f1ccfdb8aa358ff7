// What a window does with a message its procedure passes on.
#include "platform/window/window_internal.h"

namespace plat {

using namespace wm;

// ---- Default handling -----------------------------------------------------------------------

intptr_t DefaultWindowProc(Window w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Messages for a handle that is no longer live are ignored and answer 0.
  if (!Live(w)) return 0;
  switch (message) {
    case MsgClose:
      // A close request that reaches default handling destroys the window.
      DisposeWindow(w);
      return 0;
    case MsgPaint: {
      PaintInfo info;
      if (StartPaint(w, &info)) FinishPaint(w, &info);
      return 0;
    }
    case MsgEraseBackground: {
      // Only a context of this window is drawn on: the parameter may be anything.
      auto* dc = reinterpret_cast<DeviceContext*>(wParam);
      auto& dcs = TheWorld().dcs;
      auto it = dcs.find(dc);
      // Returns 1 only when the background was actually filled. The answer is 0 for an unknown
      // context, a context belonging to another window, or a class with no background brush.
      if (it == dcs.end() || it->second != w || !w->cls || !w->cls->background) return 0;
      const Rect r{0, 0, w->client.width, w->client.height};
      FillRect(dc, &r, w->cls->background);
      return 1;
    }
    case MsgFrameStylusDown:
    case MsgFrameStylusMove:
    case MsgFrameStylusUp:
      // Only frame presses on the vertical scroll bar are handled here. lParam carries the screen
      // point packed as two signed words.
      if (wParam == FrameHitVScroll)
        return BarFrameStylus(w, message, SignedLowWord(static_cast<uintptr_t>(lParam)),
                              SignedHighWord(static_cast<uintptr_t>(lParam)));
      return 0;
    case MsgFrameRepeat:
      if (wParam == kBarRepeatDeadline) BarRepeat(w);
      return 0;
    case MsgWheel: {
      // The high word holds the wheel delta at 120 per notch, so 240 gives two notches. Wheel
      // input the window cannot use goes to its parent, so an enclosing scrollable window scrolls
      // instead.
      const int32_t notches = SignedHighWord(wParam) / 120;
      if (notches == 0) return 0;
      if ((w->style & WinStyleVScroll) && BarUsable(w->vbar)) {
        BarWheel(w, notches);
      } else if (w->parent) {
        return SendToWindow(w->parent, message, wParam, lParam);
      }
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace plat
