// Window classes, the window tree, z-order, activation, focus, enabling
// and geometry. Painting is in painting.cpp, the default handling of
// messages in default_window_proc.cpp.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/base/text_utf.h"
#include "platform/graphics/graphics_internal.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace wm {

namespace {

// Far beyond any screen, small enough that sums of coordinates stay in 32 bits.
constexpr int32_t kMaxCoordinate = 1 << 20;
// Sides of a window; a window's surfaces stay within MaxSurfacePixels.
constexpr int32_t kMaxWindowSide = 8192;
// Longest class name accepted, in UTF-16 units.
constexpr std::size_t kMaxClassName = 255;

// Compares with ASCII case folded and stops at b's terminator, so b is never read past its end;
// the names match only if both end together.
bool SameClassName(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size(); ++i) {
    if (b[i] == 0 || FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return b[i] == 0;
}

// Stops after limit + 1 units, so a result above limit means too long without scanning the whole
// string. Example: limit 255 and a 1000-unit name give 256.
std::size_t BoundedLength(const char16_t* s, std::size_t limit) {
  std::size_t n = 0;
  while (n <= limit && s[n]) ++n;
  return n;
}

// A linear search, so names that differ only in ASCII case count as one class.
WindowClass* FindClass(const char16_t* name) {
  if (!name) return nullptr;
  for (auto& c : TheWorld().classes) {
    if (SameClassName(c->name, name)) return c.get();
  }
  return nullptr;
}

// Positions stay within plus or minus kMaxCoordinate and sides within 0..kMaxWindowSide.
int32_t ClampCoordinate(int32_t v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }
int32_t ClampSide(int32_t v) { return std::clamp(v, 0, kMaxWindowSide); }

int32_t RectWidth(const Rect& r) { return r.right - r.left; }
int32_t RectHeight(const Rect& r) { return r.bottom - r.top; }

// Pre-order: a window before its children.
void Subtree(PlatWindow* w, std::vector<PlatWindow*>* out) {
  // Parents come before children, which DisposeWindow relies on: walked forwards it reaches
  // parents first, walked backwards children first.
  out->push_back(w);
  for (PlatWindow* c : w->children) Subtree(c, out);
}

// A top-level window followed by those it owns, each followed by its own, in
// z-order.
void OwnedGroup(PlatWindow* top, std::vector<PlatWindow*>* out) {
  out->push_back(top);
  // Works on a copy of the list; the find check keeps each window in the group once.
  const std::vector<PlatWindow*> levels = TheWorld().topLevels;
  for (PlatWindow* t : levels) {
    if (t->owner == top && std::find(out->begin(), out->end(), t) == out->end()) OwnedGroup(t, out);
  }
}

// Brings a top-level window and the windows it owns to the front.
void Raise(PlatWindow* top) {
  // Example: levels A, B, C, D with B owning D gives A, C, B, D: the group goes to the end, the
  // front, with each owner behind the windows it owns.
  World& W = TheWorld();
  std::vector<PlatWindow*> group;
  OwnedGroup(top, &group);
  auto& levels = W.topLevels;
  levels.erase(std::remove_if(levels.begin(), levels.end(),
                              [&](PlatWindow* t) {
                                return std::find(group.begin(), group.end(), t) != group.end();
                              }),
               levels.end());
  levels.insert(levels.end(), group.begin(), group.end());
  MarkChanged();
}

// Only a live, shown, enabled top-level window that is not being destroyed can become active.
bool CanActivate(const PlatWindow* t) {
  return Live(t) && !t->destroying && !t->parent && ShownChain(t) && EnabledChain(t);
}

// After the active window went away or was hidden: its owner when it can
// take over, else the front-most window that can.
void ActivateNext(const PlatWindow* gone, PlatWindow* owner) {
  World& W = TheWorld();
  // Another window is already active, so nothing changes.
  if (W.active && W.active != gone) return;
  W.active = nullptr;
  // The owner comes first, so closing a dialog returns to the window that owns it.
  PlatWindow* next = CanActivate(owner) && owner != gone ? owner : nullptr;
  if (!next) {
    // From the back of the list, which is the front of the screen.
    for (auto it = W.topLevels.rbegin(); it != W.topLevels.rend(); ++it) {
      if (*it != gone && CanActivate(*it)) {
        next = *it;
        break;
      }
    }
  }
  if (next) ActivateTopLevel(next, ActivateOn);
}

// Takes the window out of every list and world pointer, but keeps its memory: it goes to the
// graveyard, and CollectGraveyard frees it once nothing holds it.
void Unlink(PlatWindow* t) {
  World& W = TheWorld();
  t->alive = false;
  W.live.erase(t);
  if (t->parent) {
    auto& siblings = t->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
  } else {
    W.topLevels.erase(std::remove(W.topLevels.begin(), W.topLevels.end(), t), W.topLevels.end());
  }
  // Windows it owned become unowned, not destroyed.
  for (PlatWindow* other : W.topLevels) {
    if (other->owner == t) other->owner = nullptr;
  }
  // Contexts still held draw nothing from now on; returning them frees them.
  for (auto& [dc, owner] : W.dcs) {
    if (owner == t) {
      dc->surface = nullptr;
      owner = nullptr;
    }
  }
  PurgeMessages(t);
  ForgetCapture(t);
  if (W.focus == t) W.focus = nullptr;
  if (W.active == t) W.active = nullptr;
  if (W.main == t) W.main = nullptr;
  // Lets RemoveWindowClass see when a class has no windows left.
  if (t->cls) --t->cls->windowCount;
  gfx::ReleaseSurfacePixels(&t->client);
  gfx::ReleaseSurfacePixels(&t->frame);
  t->children.clear();
  // Its children were unlinked before it, since DisposeWindow unlinks in reverse pre-order; the
  // list is only emptied here.
  W.graveyard.push_back(t);
}

// A new client size: the surface is replaced in place (so contexts follow),
// what fits of the old picture is kept, and what must be repainted is
// invalidated.
void ResizeClient(PlatWindow* w, int32_t width, int32_t height, bool repaintAll) {
  // Keeps the Surface object and replaces only its pixels, so contexts pointing at it follow the
  // new size.
  Surface& s = w->client;
  const int32_t oldW = s.width, oldH = s.height;
  // Nothing changes when the size is the same and pixels exist, or when the size is zero and no
  // pixels are expected.
  if (oldW == width && oldH == height && (s.pixels || width == 0 || height == 0)) return;
  Surface fresh{};
  gfx::AllocateSurfacePixels(&fresh, width, height);  // empty on failure: draws nothing
  if (fresh.pixels && s.pixels) {
    // The shared top-left block is copied row by row at four bytes a pixel. Example: 100x50 to
    // 80x60 copies 80 pixels of each of 50 rows.
    const int32_t cw = std::min(oldW, width), ch = std::min(oldH, height);
    for (int32_t y = 0; y < ch; ++y) {
      std::memcpy(fresh.pixels + static_cast<std::size_t>(y) * width,
                  s.pixels + static_cast<std::size_t>(y) * oldW, static_cast<std::size_t>(cw) * 4);
    }
  }
  gfx::ReleaseSurfacePixels(&s);
  s = fresh;
  const uint32_t cs = w->cls ? w->cls->style : 0;
  // The whole client is repainted when asked, on the first size, or when the class asks for
  // redraws on a change of width or height.
  const bool whole = repaintAll || (oldW == 0 && oldH == 0) ||
                     ((cs & ClassRedrawOnWidth) && oldW != width) ||
                     ((cs & ClassRedrawOnHeight) && oldH != height);
  if (whole) {
    InvalidateWindowRect(w, nullptr, true);
    return;
  }
  // Only newly exposed strips are repainted. Example: 100x50 to 120x70 invalidates x 100..120 at
  // full height and y 50..70 at full width.
  if (width > oldW) {
    Rect strip{oldW, 0, width, height};
    InvalidateWindowRect(w, &strip, true);
  }
  if (height > oldH) {
    Rect strip{0, oldH, width, height};
    InvalidateWindowRect(w, &strip, true);
  }
}

void SendSizeAndMove(PlatWindow* w, bool size, bool move) {
  // Each message goes only if the window outlived the one before it.
  Hold hold(w);
  if (size && Live(w)) {
    SendToWindow(w, MsgSize, 0, PackWords(w->client.width, w->client.height));
  }
  if (move && Live(w)) {
    const Rect c = ClientRectInWindow(w);
    // The client's origin in the coordinates of the window's rect, that is its parent's client
    // area or the screen.
    SendToWindow(w, MsgMove, 0, PackWords(w->rect.left + c.left, w->rect.top + c.top));
  }
}

void MakeMainIfFirst(PlatWindow* w) {
  World& W = TheWorld();
  // The first shown top-level window that is not internal becomes main, and only while no main
  // exists.
  if (W.main || w->parent || w->internal || !ShownChain(w)) return;
  W.main = w;
  ShowDesktopTitle();
}

}  // namespace

// Created on first use and kept for the program's life.
World& TheWorld() {
  static World world;
  return world;
}

// Membership in the live set; null and unlinked windows, even those still in the graveyard, are
// not live.
bool Live(const PlatWindow* w) {
  return w && TheWorld().live.count(const_cast<PlatWindow*>(w)) != 0;
}

void MarkChanged() { TheWorld().changed = true; }

int32_t CallProc(PlatWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam,
                 intptr_t* result) {
  *result = 0;
  // Without a live window or a procedure nothing is called, and the result stays 0.
  if (!Live(w) || !w->cls || !w->cls->proc) return 0;
  Hold hold(w);
  // Marked both before and after, since the procedure may draw or change windows.
  MarkChanged();
  *result = w->cls->proc(w, message, wParam, lParam);
  MarkChanged();
  return 1;
}

bool IsWithin(const PlatWindow* w, const PlatWindow* ancestor) {
  for (; w; w = w->parent) {
    if (w == ancestor) return true;
  }
  return false;
}

bool ShownChain(const PlatWindow* w) {
  for (; w; w = w->parent) {
    if (!(w->style & WinStyleVisible)) return false;
  }
  return true;
}

bool EnabledChain(const PlatWindow* w) {
  for (; w; w = w->parent) {
    if (w->style & WinStyleDisabled) return false;
  }
  return true;
}

// Only windows with a border or a scroll bar get a frame surface of their own.
bool HasFrame(const PlatWindow* w) { return (w->style & (WinStyleBorder | WinStyleVScroll)) != 0; }

Rect ClientRectInWindow(const PlatWindow* w) {
  // The caption counts only when all of WinStyleCaption's bits are set.
  const int32_t b = (w->style & WinStyleBorder) ? kBorderWidth : 0;
  const int32_t cap = (w->style & WinStyleCaption) == WinStyleCaption ? kCaptionHeight : 0;
  const int32_t bar = (w->style & WinStyleVScroll) ? kScrollBarWidth : 0;
  const int32_t width = RectWidth(w->rect), height = RectHeight(w->rect);
  Rect c{b, b + cap, width - b - bar, height - b};
  // Left-clamped so a window too small for its frame gets an empty client, never a negative one.
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

void ScreenOrigin(const PlatWindow* w, int32_t* x, int32_t* y) {
  // A child's rect is relative to its parent's client area, so the offsets of every ancestor add
  // up; a top-level rect is already in screen coordinates.
  int32_t ox = w->rect.left, oy = w->rect.top;
  for (const PlatWindow* p = w->parent; p; p = p->parent) {
    const Rect c = ClientRectInWindow(p);
    ox += p->rect.left + c.left;
    oy += p->rect.top + c.top;
  }
  *x = ox;
  *y = oy;
}

namespace {

// Children that follow w's client width take it.
void FitWidthFollowers(PlatWindow* w) {
  // Iterates over a copy because PlaceWindow sends messages whose handlers may change the
  // children.
  if (!Live(w) || w->children.empty()) return;
  const std::vector<PlatWindow*> children = w->children;
  for (PlatWindow* c : children) {
    if (!c->followsParentWidth) continue;
    if (c->rect.right - c->rect.left != w->client.width)
      PlaceWindow(c, c->rect.left, c->rect.top, w->client.width, c->rect.bottom - c->rect.top, true);
  }
}

}  // namespace

void UpdateFrameLayout(PlatWindow* w) {
  // The client resizes first, then the frame surface, which is kept only while a border or bar
  // needs it.
  const Rect c = ClientRectInWindow(w);
  ResizeClient(w, RectWidth(c), RectHeight(c), false);
  if (HasFrame(w)) {
    const int32_t fw = RectWidth(w->rect), fh = RectHeight(w->rect);
    // The frame is reallocated only when its size changed or it has no pixels.
    if (w->frame.width != fw || w->frame.height != fh || !w->frame.pixels) {
      gfx::ReleaseSurfacePixels(&w->frame);
      gfx::AllocateSurfacePixels(&w->frame, fw, fh);
    }
  } else {
    gfx::ReleaseSurfacePixels(&w->frame);
  }
  w->frameDirty = true;
  MarkChanged();
  // The client may have changed width: its command bars follow it before
  // the window hears of its new size.
  FitWidthFollowers(w);
}

void ActivateTopLevel(PlatWindow* top, uint32_t state) {
  World& W = TheWorld();
  // Children and windows being destroyed never become active.
  if (!Live(top) || top->parent || top->destroying) return;
  // Raised even when already active, so activating brings the group to the front.
  Raise(top);
  if (W.active == top) return;
  PlatWindow* old = W.active;
  Hold holdOld(old), holdTop(top);
  W.active = top;
  for (PlatWindow* t : W.topLevels) t->frameDirty = true;  // captions show who is active
  if (Live(old)) {
    SendToWindow(old, MsgActivate, ActivateOff, reinterpret_cast<intptr_t>(top));
  }
  // The old window's procedure may have destroyed top or activated another window; then top is not
  // told it is active.
  if (!Live(top) || W.active != top) return;
  SendToWindow(top, MsgActivate, state, Live(old) ? reinterpret_cast<intptr_t>(old) : 0);
  // focusWanted is used once, by the first activation after it was set.
  PlatWindow* wanted = top->focusWanted;
  top->focusWanted = nullptr;
  if (Live(top) && W.active == top && !(W.focus && IsWithin(W.focus, top)) && Live(wanted) &&
      IsWithin(wanted, top))
    SetFocusWindow(wanted);
  // The procedure may have put the focus on one of its windows; if not, the
  // window itself takes it, so keys reach the window in front.
  if (Live(top) && W.active == top && !(W.focus && IsWithin(W.focus, top))) SetFocusWindow(top);
}

void CollectGraveyard() {
  auto& g = TheWorld().graveyard;
  // Swaps each freed slot with the last one and re-checks the same index, so every entry is looked
  // at while the order is not kept.
  for (std::size_t i = 0; i < g.size();) {
    if (g[i]->holds == 0) {
      delete g[i];
      g[i] = g.back();
      g.pop_back();
    } else {
      ++i;
    }
  }
}

void DestroyAllWindows() {
  World& W = TheWorld();
  // Front to back, so that owned windows go before their owners.
  while (!W.topLevels.empty()) {
    // The last top-level window is the front-most one.
    PlatWindow* back = W.topLevels.back();
    DisposeWindow(back);
    // A window whose destruction was cut short (memory ran out in it) is
    // not disposed again: asking forever would never end the program.
    if (!W.topLevels.empty() && W.topLevels.back() == back) W.topLevels.pop_back();
  }
}

void ResetWindows() {
  World& W = TheWorld();
  for (auto& [dc, owner] : W.dcs) DeleteDC(dc);
  W.dcs.clear();
  // Clearing every hold lets CollectGraveyard free all buried windows.
  for (PlatWindow* t : W.graveyard) t->holds = 0;
  CollectGraveyard();
  W.classes.clear();
  W.queue.clear();
  W.quitPending = false;
  W.quitCode = 0;
  W.focus = W.active = W.main = W.capture = nullptr;
  W.keyState = 0;
  W.textInput = false;
}

// Windows that covered the old screen cover the new one; bottom bars move down and widen. Example:
// 800x600 to 1024x768 moves a bar at 0,560,800,600 to y 728 with width 1024. Always returns true.
bool ResizeScreenWindows(int32_t oldWidth, int32_t oldHeight) {
  World& W = TheWorld();
  const std::vector<PlatWindow*> levels = W.topLevels;
  for (PlatWindow* t : levels) {
    if (!Live(t)) continue;
    const Rect& r = t->rect;
    // Only windows exactly covering the old screen are stretched.
    if (r.left == 0 && r.top == 0 && r.right == oldWidth && r.bottom == oldHeight) {
      PlaceWindow(t, 0, 0, W.width, W.height, true);
    } else if (t->showsWithOwner && r.bottom == oldHeight) {
      // A bar along the bottom stays there and keeps its margin on the right.
      const int32_t h = RectHeight(r);
      PlaceWindow(t, r.left, W.height - h, RectWidth(r) + (W.width - oldWidth), h, true);
    }
  }
  MarkChanged();
  return true;
}

// Searches the top-level windows front to back, then descends through children under the point. A
// point outside every window returns null with FrameHitNowhere.
PlatWindow* HitTest(int32_t x, int32_t y, uint32_t* hit) {
  World& W = TheWorld();
  *hit = FrameHitNowhere;
  for (auto it = W.topLevels.rbegin(); it != W.topLevels.rend(); ++it) {
    PlatWindow* w = *it;
    // Hidden windows, or windows under a hidden ancestor, take no hits.
    if (!ShownChain(w)) continue;
    const Rect& r = w->rect;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
    // Down through the children that hold the point.
    for (;;) {
      int32_t ox, oy;
      ScreenOrigin(w, &ox, &oy);
      const Rect c = ClientRectInWindow(w);
      const int32_t wx = x - ox, wy = y - oy;
      if (wx < c.left || wx >= c.right || wy < c.top || wy >= c.bottom) {
        // Outside the client area the point is on the frame: the bar, the caption above the
        // client, or else the border.
        const Rect bar = BarRect(w);
        if (wx >= bar.left && wx < bar.right && wy >= bar.top && wy < bar.bottom) {
          *hit = FrameHitVScroll;
        } else if ((w->style & WinStyleCaption) == WinStyleCaption && wy < c.top) {
          *hit = FrameHitCaption;
        } else {
          *hit = FrameHitBorder;
        }
        return w;
      }
      const int32_t cx = wx - c.left, cy = wy - c.top;
      PlatWindow* inner = nullptr;
      // Later children are in front, so the search runs backwards.
      for (auto ci = w->children.rbegin(); ci != w->children.rend(); ++ci) {
        const PlatWindow* ch = *ci;
        if (!(ch->style & WinStyleVisible)) continue;
        // Children whose class lets the stylus through are skipped, so the hit falls to what lies
        // under them.
        if (ch->cls && (ch->cls->style & ClassStylusThrough)) continue;
        if (cx >= ch->rect.left && cx < ch->rect.right && cy >= ch->rect.top &&
            cy < ch->rect.bottom) {
          inner = *ci;
          break;
        }
      }
      if (!inner) {
        *hit = FrameHitClient;
        return w;
      }
      w = inner;
    }
  }
  return nullptr;
}

}  // namespace wm

using namespace wm;

// ---- Window classes ----------------------------------------------------------------

bool AddWindowClass(const WindowClassDescription* desc) {
  // A class needs a name and a procedure.
  if (!desc || !desc->name || !desc->proc) return false;
  const std::size_t n = BoundedLength(desc->name, kMaxClassName);
  // Empty, overlong and duplicate names, duplicates compared with ASCII case folded, are refused.
  if (n == 0 || n > kMaxClassName || FindClass(desc->name)) return false;
  try {
    auto c = std::make_unique<WindowClass>();
    c->name.assign(desc->name, n);
    c->style = desc->style;
    c->proc = desc->proc;
    c->iconId = desc->iconId;
    c->background = desc->background;
    c->windowCount = 0;
    TheWorld().classes.push_back(std::move(c));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RemoveWindowClass(const char16_t* name) {
  // A class with windows still open cannot be removed.
  WindowClass* c = FindClass(name);
  if (!c || c->windowCount > 0) return false;
  auto& classes = TheWorld().classes;
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const std::unique_ptr<WindowClass>& p) { return p.get() == c; }),
                classes.end());
  return true;
}

// ---- Windows ------------------------------------------------------------------------

Window OpenWindow(const WindowDescription* desc) {
  // Nothing opens before the platform has started.
  World& W = TheWorld();
  if (!W.started || !desc) return nullptr;
  WindowClass* cls = FindClass(desc->className);
  if (!cls) return nullptr;
  const bool child = (desc->style & WinStyleChild) != 0;
  PlatWindow* parent = nullptr;
  PlatWindow* owner = nullptr;
  if (child) {
    if (!Live(desc->parent) || desc->parent->destroying) return nullptr;
    parent = desc->parent;
  } else if (desc->parent) {
    if (!Live(desc->parent) || desc->parent->destroying) return nullptr;
    owner = TopLevelOf(desc->parent);
  }
  int32_t x = desc->x, y = desc->y, width = desc->width, height = desc->height;
  // A default x makes both x and y 0.
  if (x == kDefaultPlacement) x = y = 0;
  if (y == kDefaultPlacement) y = 0;
  x = ClampCoordinate(x);
  y = ClampCoordinate(y);
  // A default size fills the rest of the screen for top-level windows and is 0 for children.
  // Example: an 800x600 screen and x 100, y 50 give 700x550.
  if (width == kDefaultPlacement) {
    width = child ? 0 : W.width - x;
    height = child ? 0 : W.height - y;
  }
  if (height == kDefaultPlacement) height = child ? 0 : W.height - y;
  width = ClampSide(width);
  height = ClampSide(height);

  // Allocation failure returns null; a failed push or insert below is rolled back.
  PlatWindow* w = new (std::nothrow) PlatWindow{};
  if (!w) return nullptr;
  try {
    if (desc->title) w->title = desc->title;
    (child ? parent->children : W.topLevels).push_back(w);
    W.live.insert(w);
  } catch (const std::bad_alloc&) {
    if (child) {
      auto& c = parent->children;
      c.erase(std::remove(c.begin(), c.end(), w), c.end());
    } else {
      W.topLevels.erase(std::remove(W.topLevels.begin(), W.topLevels.end(), w), W.topLevels.end());
    }
    delete w;
    return nullptr;
  }
  w->cls = cls;
  // Counts the window against its class until Unlink.
  ++cls->windowCount;
  // Shown only once created, so nothing is painted half-made.
  w->style = desc->style & ~WinStyleVisible;
  w->exStyle = desc->exStyle;
  w->id = desc->id;
  w->parent = parent;
  w->owner = owner;
  w->rect = Rect{x, y, x + width, y + height};
  w->vbar = ScrollBarState{0, 100, 0, 0, 0, false, 0, ScrollPartNone, 0, 0};
  w->alive = true;
  UpdateFrameLayout(w);

  Hold hold(w);
  CreationInfo info{desc->createParam, desc->parent, x, y, width, height,
                    desc->style, desc->exStyle, w->title.c_str(), cls->name.c_str()};
  const intptr_t created = SendToWindow(w, MsgCreate, 0, reinterpret_cast<intptr_t>(&info));
  if (!Live(w)) return nullptr;
  // A creation handler returning -1 refuses the window, which is disposed of.
  if (created == -1) {
    DisposeWindow(w);
    return nullptr;
  }
  SendSizeAndMove(w, true, true);
  if (!Live(w)) return nullptr;
  // Children are shown without changing the active window; top-level windows are shown normally.
  if (desc->style & WinStyleVisible) ApplyShowMode(w, child ? ShowKeepActive : ShowNormal);
  return Live(w) ? w : nullptr;
}

void DisposeWindow(Window window) {
  World& W = TheWorld();
  // A second dispose while one is running does nothing.
  if (!Live(window) || window->destroying) return;
  PlatWindow* w = window;
  Hold hold(w);
  std::vector<PlatWindow*> owned;
  // Owned windows go first, front-most first.
  for (PlatWindow* t : W.topLevels) {
    if (t->owner == w) owned.push_back(t);
  }
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) DisposeWindow(*it);
  // An owned window's procedure may already have disposed of this one.
  if (!Live(w) || w->destroying) return;

  std::vector<PlatWindow*> tree;
  Subtree(w, &tree);
  std::vector<std::unique_ptr<Hold>> holds;
  // The whole subtree is marked and held before any procedure is told.
  for (PlatWindow* t : tree) {
    t->destroying = true;
    holds.push_back(std::make_unique<Hold>(t));
  }
  PlatWindow* owner = w->owner;
  Hold holdOwner(owner);
  const bool wasActive = W.active == w;
  // Focus is lost and the window deactivated before any MsgDestroy.
  if (W.focus && IsWithin(W.focus, w)) {
    PlatWindow* f = W.focus;
    W.focus = nullptr;
    SendToWindow(f, MsgFocusLost, 0, 0);
  }
  if (W.active == w) {
    W.active = nullptr;
    SendToWindow(w, MsgActivate, ActivateOff, 0);
  }
  // MsgDestroy goes to parents before children.
  for (PlatWindow* t : tree) {
    if (Live(t)) SendToWindow(t, MsgDestroy, 0, 0);
  }
  // Children are unlinked before their parents.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    if (Live(*it)) Unlink(*it);
  }
  // A replacement is activated only if this window was active.
  if (wasActive) ActivateNext(w, Live(owner) ? owner : nullptr);
  MarkChanged();
}

bool IsLiveWindow(Window window) { return Live(window); }

// Owned windows that go with their owner follow it, without the activation.
void ShowFollowers(PlatWindow* owner, bool show) {
  std::vector<PlatWindow*> followers;
  for (PlatWindow* t : TheWorld().topLevels) {
    if (t->alive && t->owner == owner && t->showsWithOwner) followers.push_back(t);
  }
  for (PlatWindow* t : followers) ApplyShowMode(t, show ? ShowNoActivate : ShowHide);
}

bool ApplyShowMode(Window w, int32_t mode) {
  World& W = TheWorld();
  // Returns whether the window was visible before; hiding a hidden window returns false.
  if (!Live(w)) return false;
  Hold hold(w);
  const bool was = (w->style & WinStyleVisible) != 0;
  if (mode == ShowHide) {
    if (!was) return false;
    w->style &= ~WinStyleVisible;
    MarkChanged();
    SendToWindow(w, MsgShow, 0, 0);
    if (!Live(w)) return true;
    if (W.focus && IsWithin(W.focus, w)) SetFocusWindow(nullptr);
    if (Live(w) && W.active == w) {
      W.active = nullptr;
      w->frameDirty = true;
      SendToWindow(w, MsgActivate, ActivateOff, 0);
      if (Live(w)) ActivateNext(w, w->owner);
    }
    if (Live(w) && !w->parent) ShowFollowers(w, false);
    return true;
  }
  // A top-level window's followers are shown along with it.
  if (!was) {
    w->style |= WinStyleVisible;
    MarkChanged();
    SendToWindow(w, MsgShow, 1, 0);
    if (!Live(w)) return false;
    MakeMainIfFirst(w);
    if (!w->parent) ShowFollowers(w, true);
    if (!Live(w)) return false;
  }
  const bool activate = mode != ShowNoActivate && mode != ShowKeepActive && mode != 7;
  // Only enabled top-level windows are activated; children and disabled windows just show.
  if (!w->parent && activate && EnabledChain(w)) ActivateTopLevel(w, ActivateOn);
  return was;
}

bool WindowVisible(Window w) { return Live(w) && ShownChain(w); }

// Coordinates are clamped like those of OpenWindow. Returns true for any live window, even when
// nothing changes.
bool PlaceWindow(Window w, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
  if (!Live(w)) return false;
  Hold hold(w);
  x = ClampCoordinate(x);
  y = ClampCoordinate(y);
  width = ClampSide(width);
  height = ClampSide(height);
  const Rect old = w->rect;
  const bool moved = old.left != x || old.top != y;
  const bool sized = RectWidth(old) != width || RectHeight(old) != height;
  if (!moved && !sized) return true;
  const int32_t oldCw = w->client.width, oldCh = w->client.height;
  w->rect = Rect{x, y, x + width, y + height};
  const Rect c = ClientRectInWindow(w);
  // The client keeps what fits of its picture unless repaint and sized are both true.
  ResizeClient(w, RectWidth(c), RectHeight(c), repaint && sized);
  UpdateFrameLayout(w);
  WindowPosition pos{w, x, y, width, height,
                     (sized ? 0u : PositionNoSize) | (moved ? 0u : PositionNoMove) |
                         (repaint ? 0u : PositionNoRedraw) | PositionNoActivate};
  // The flags say what did not change; activation is never part of a placement.
  SendToWindow(w, MsgPositionChanged, 0, reinterpret_cast<intptr_t>(&pos));
  if (!Live(w)) return true;
  // MsgSize goes only when the client, not just the frame, changed size.
  SendSizeAndMove(w, w->client.width != oldCw || w->client.height != oldCh, moved);
  return true;
}

bool WindowPlacement(Window w, Rect* rect) {
  if (!Live(w) || !rect) return false;
  *rect = w->rect;
  return true;
}

bool WindowClientRect(Window w, Rect* rect) {
  if (!Live(w) || !rect) return false;
  const Rect c = ClientRectInWindow(w);
  *rect = Rect{0, 0, RectWidth(c), RectHeight(c)};
  return true;
}

bool WindowScreenRect(Window w, Rect* rect) {
  if (!Live(w) || !rect) return false;
  int32_t x, y;
  ScreenOrigin(w, &x, &y);
  *rect = Rect{x, y, x + RectWidth(w->rect), y + RectHeight(w->rect)};
  return true;
}

bool ClientPointToScreen(Window w, int32_t* x, int32_t* y) {
  if (!Live(w) || !x || !y) return false;
  int32_t ox, oy;
  ScreenOrigin(w, &ox, &oy);
  const Rect c = ClientRectInWindow(w);
  *x += ox + c.left;
  *y += oy + c.top;
  return true;
}

Window WindowParent(Window w) { return Live(w) ? w->parent : nullptr; }
Window WindowOwner(Window w) { return Live(w) ? w->owner : nullptr; }

Window TopLevelOf(Window w) {
  if (!Live(w)) return nullptr;
  while (w->parent) w = w->parent;
  return w;
}

uint32_t WindowStyleBits(Window w) { return Live(w) ? w->style : 0; }
uint32_t WindowIdOf(Window w) { return Live(w) ? w->id : 0; }

namespace {
int32_t CopyOut(const std::u16string& s, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return 0;
  // At most capacity - 1 units plus a terminator. Example: capacity 4 and a name of five units
  // copy three units and return 3.
  const auto n = static_cast<int32_t>(std::min<std::size_t>(s.size(), static_cast<std::size_t>(capacity - 1)));
  std::copy(s.begin(), s.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}
}  // namespace

int32_t WindowClassName(Window w, char16_t* buffer, int32_t capacity) {
  if (!Live(w) || !w->cls) return 0;
  return CopyOut(w->cls->name, buffer, capacity);
}

int32_t WindowTitle(Window w, char16_t* buffer, int32_t capacity) {
  if (!Live(w)) return 0;
  return CopyOut(w->title, buffer, capacity);
}

bool SetWindowTitle(Window w, const char16_t* title) {
  if (!Live(w)) return false;
  try {
    // A null title clears the title.
    w->title = title ? title : u"";
  } catch (const std::bad_alloc&) {
    return false;
  }
  w->frameDirty = true;
  MarkChanged();
  if (w == TheWorld().main) ShowDesktopTitle();
  return true;
}

intptr_t SetWindowData(Window w, intptr_t value) {
  if (!Live(w)) return 0;
  // Returns the previous value.
  return std::exchange(w->data, value);
}

intptr_t WindowData(Window w) { return Live(w) ? w->data : 0; }

Window FindTopLevelWindow(const char16_t* className, const char16_t* title) {
  World& W = TheWorld();
  // Front to back; a null className or title matches any window, class names with ASCII case
  // folded, titles exactly.
  for (auto it = W.topLevels.rbegin(); it != W.topLevels.rend(); ++it) {
    PlatWindow* t = *it;
    if (t->destroying) continue;
    // Windows being destroyed are never found.
    if (className && (!t->cls || !SameClassName(t->cls->name, className))) continue;
    if (title && t->title != title) continue;
    return t;
  }
  return nullptr;
}

Window WindowAtPoint(int32_t x, int32_t y) {
  uint32_t hit;
  return HitTest(x, y, &hit);
}

// Returns the previous enabled state; disabling also takes focus and capture away from the window
// and its descendants.
bool SetWindowEnabled(Window w, bool enabled) {
  World& W = TheWorld();
  if (!Live(w)) return false;
  Hold hold(w);
  const bool was = !(w->style & WinStyleDisabled);
  // Nothing is sent when the state does not change.
  if (was == enabled) return was;
  if (enabled) {
    w->style &= ~WinStyleDisabled;
  } else {
    w->style |= WinStyleDisabled;
    if (W.focus && IsWithin(W.focus, w)) SetFocusWindow(nullptr);
    if (W.capture && IsWithin(W.capture, w)) ForgetCapture(W.capture);
  }
  w->frameDirty = true;
  MarkChanged();
  // Procedures told before this may have disposed of the window.
  if (Live(w)) SendToWindow(w, MsgEnable, enabled ? 1 : 0, 0);
  return was;
}

bool WindowEnabled(Window w) { return Live(w) && EnabledChain(w); }

// Returns the window that had the focus, or null when the focus could not be moved.
Window SetFocusWindow(Window w) {
  World& W = TheWorld();
  PlatWindow* old = W.focus;
  // Null clears the focus and tells the old window.
  if (!w) {
    if (old) {
      W.focus = nullptr;
      SendToWindow(old, MsgFocusLost, 0, 0);
    }
    return old;
  }
  // Windows that are dead, being destroyed, or disabled themselves or through an ancestor cannot
  // take the focus.
  if (!Live(w) || w->destroying || !EnabledChain(w)) return nullptr;
  Hold hold(w);
  PlatWindow* top = TopLevelOf(w);
  // Focus lives only in the active window, so its top-level window is activated first.
  if (W.active != top) {
    if (!CanActivate(top)) {
      // Kept for the window's first activation: a dialog being made puts the
      // focus on a control before it is shown.
      if (Live(top) && !ShownChain(top)) top->focusWanted = w;
      return nullptr;
    }
    ActivateTopLevel(top, ActivateOn);
    if (!Live(w) || W.active != top) return nullptr;
  }
  // Read again, since activation may have moved the focus.
  old = W.focus;
  if (old == w) return old;
  Hold holdOld(old);
  W.focus = w;
  // The old window is told before the new one, and the new one is told only if the focus is still
  // its own.
  if (Live(old)) SendToWindow(old, MsgFocusLost, reinterpret_cast<uintptr_t>(w), 0);
  if (Live(w) && W.focus == w)
    SendToWindow(w, MsgFocusGained, Live(old) ? reinterpret_cast<uintptr_t>(old) : 0, 0);
  return old;
}

Window FocusWindow() { return TheWorld().focus; }

bool BringToFront(Window w) {
  World& W = TheWorld();
  PlatWindow* top = TopLevelOf(w);
  if (!top || !ShownChain(top)) return false;
  // A disabled window passes activation to the front-most activatable window it owns.
  if (!EnabledChain(top)) {
    // A window with a modal window over it: that one comes forward instead.
    PlatWindow* stand = nullptr;
    for (auto it = W.topLevels.rbegin(); it != W.topLevels.rend(); ++it) {
      if ((*it)->owner == top && CanActivate(*it)) {
        stand = *it;
        break;
      }
    }
    if (!stand) return false;
    top = stand;
  }
  ActivateTopLevel(top, ActivateOn);
  // True only if the window really became active.
  return W.active == top;
}

Window FrontWindow() { return TheWorld().active; }

}  // namespace plat
