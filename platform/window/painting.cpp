// Painting: the update region of a window, the paint it is served, and the
// device contexts of its client area.
#include <algorithm>
#include <new>

#include "platform/graphics/graphics_internal.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

bool EmptyRect(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

void UnionInto(Rect* into, const Rect& r) {
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

}  // namespace

using namespace wm;

// ---- Painting -----------------------------------------------------------------------------

bool InvalidateWindowRect(Window w, const Rect* rect, bool erase) {
  if (!Live(w)) return false;
  Rect r{0, 0, w->client.width, w->client.height};
  if (rect) {
    Rect want = *rect;
    if (!gfx::Intersect(&want, r)) return true;
    r = want;
  }
  if (EmptyRect(r)) return true;
  if (w->hasUpdate) {
    UnionInto(&w->update, r);
  } else {
    w->update = r;
    w->hasUpdate = true;
  }
  if (erase) w->erasePending = true;
  return true;
}

bool ValidateWindowRect(Window w, const Rect* rect) {
  if (!Live(w)) return false;
  ++w->paintServed;
  if (!w->hasUpdate) return true;
  if (!rect) {
    w->hasUpdate = false;
    w->erasePending = false;
    return true;
  }
  // The region is one rectangle: it shrinks only where a side is covered
  // across its whole length.
  Rect& u = w->update;
  const Rect& v = *rect;
  const bool spansX = v.left <= u.left && v.right >= u.right;
  const bool spansY = v.top <= u.top && v.bottom >= u.bottom;
  if (spansX && spansY) {
    w->hasUpdate = false;
    w->erasePending = false;
  } else if (spansX && v.top <= u.top && v.bottom > u.top) {
    u.top = v.bottom;
  } else if (spansX && v.bottom >= u.bottom && v.top < u.bottom) {
    u.bottom = v.top;
  } else if (spansY && v.left <= u.left && v.right > u.left) {
    u.left = v.right;
  } else if (spansY && v.right >= u.right && v.left < u.right) {
    u.right = v.left;
  }
  if (w->hasUpdate && EmptyRect(u)) {
    w->hasUpdate = false;
    w->erasePending = false;
  }
  return true;
}

bool WindowUpdateRect(Window w, Rect* rect) {
  if (!Live(w) || !w->hasUpdate) {
    if (rect) *rect = Rect{0, 0, 0, 0};
    return false;
  }
  if (rect) *rect = w->update;
  return true;
}

bool PaintNow(Window w) {
  if (!Live(w) || !w->hasUpdate || !ShownChain(w)) return false;
  Message m{w, MsgPaint, 0, 0, Now(), TheWorld().pointerX, TheWorld().pointerY, TheWorld().keyState};
  DeliverMessage(&m);
  return true;
}

DeviceContext* StartPaint(Window w, PaintInfo* info) {
  if (!Live(w) || !info) return nullptr;
  Hold hold(w);
  *info = PaintInfo{};
  DeviceContext* dc = AcquireWindowDC(w);
  if (!dc) return nullptr;
  info->dc = dc;
  const bool erase = w->erasePending;
  w->erasePending = false;
  if (erase) {
    info->erase = SendToWindow(w, MsgEraseBackground, reinterpret_cast<uintptr_t>(dc), 0) == 0;
    if (!Live(w)) return dc;
  }
  // Taken after the erase, so what the erase handling invalidated is part of
  // this paint rather than the cause of another.
  info->paint = w->hasUpdate ? w->update : Rect{0, 0, 0, 0};
  w->hasUpdate = false;
  w->erasePending = false;
  ++w->paintServed;
  MarkChanged();
  return dc;
}

void FinishPaint(Window w, const PaintInfo* info) {
  if (!info || !info->dc) return;
  ReturnWindowDC(w, info->dc);
  MarkChanged();
}

DeviceContext* AcquireWindowDC(Window w) {
  if (!Live(w) || w->destroying) return nullptr;
  DeviceContext* dc = CreateSurfaceDC(&w->client);
  if (!dc) return nullptr;
  try {
    TheWorld().dcs.emplace(dc, w);
  } catch (const std::bad_alloc&) {
    DeleteDC(dc);
    return nullptr;
  }
  MarkChanged();
  return dc;
}

bool ReturnWindowDC(Window w, DeviceContext* dc) {
  auto& dcs = TheWorld().dcs;
  auto it = dcs.find(dc);
  if (it == dcs.end()) return false;
  // A context whose window is gone is released whatever handle comes with it.
  if (it->second && it->second != w) return false;
  dcs.erase(it);
  DeleteDC(dc);
  MarkChanged();
  return true;
}

}  // namespace plat
