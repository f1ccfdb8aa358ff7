// The records behind the graphics handles, shared by the files of the
// graphics implementation only; nothing outside platform/ includes this.
#pragma once

#include <cstdint>

#include "platform/graphics/graphics.h"

namespace plat {

struct Brush {
  Colour colour;
  bool null;   // paints nothing
  bool stock;  // never deleted
};

struct Pen {
  int32_t width;  // >= 1
  Colour colour;
  bool null;
  bool stock;
};

struct Bitmap {
  Surface surface;
  bool stock;  // the placeholder a new memory context holds
};

struct DeviceContext {
  Surface* surface;  // surface contexts; null for memory contexts
  bool memory;
  Bitmap* bitmap;  // memory contexts: the selected bitmap
  Font* font;
  Brush* brush;
  Pen* pen;
  Colour textColour;
  Colour backColour;
  int backMode;
  int32_t penX, penY;
};

namespace gfx {

// Surfaces hold 0x00RRGGBB; the API speaks 0x00BBGGRR. Swapping red and blue
// converts either way.
constexpr uint32_t SwapRedBlue(uint32_t c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr uint32_t ToPixel(Colour c) { return SwapRedBlue(c) & 0xFFFFFF; }
constexpr Colour FromPixel(uint32_t p) { return SwapRedBlue(p) & 0xFFFFFF; }

// The surface a context draws into: null for a memory context that holds no
// real bitmap, so that it draws nothing.
Surface* TargetSurface(const DeviceContext* dc);

// `r` clipped to the surface; false when nothing of it remains.
bool ClipToSurface(const Surface* s, Rect* r);
// `r` clipped to `bound`; false when nothing remains.
bool Intersect(Rect* r, const Rect& bound);
// The point lies in `r` (its right and bottom edges excluded).
inline bool Contains(const Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Fills what lies on the surface of `r` with a pixel value.
void FillPixels(Surface* s, Rect r, uint32_t pixel);

// Gives `s` freshly allocated white pixels; false when the size is not
// allowed or memory runs out (then `s` is left empty).
bool AllocateSurfacePixels(Surface* s, int32_t width, int32_t height);
void ReleaseSurfacePixels(Surface* s);

// An object about to be deleted is taken out of every live context first
// (replaced by the context's default), so that no context keeps a dangling
// selection and drawing after the delete stays safe.
void ForgetFont(const Font* font);
void ForgetBrush(const Brush* brush);
void ForgetPen(const Pen* pen);
void ForgetBitmap(const Bitmap* bitmap);

// ---- Button shapes (button_shapes.cpp) ----
// Controls, bars and message boxes draw their buttons alike.
constexpr uint32_t kFacePixel = 0xE2E2E2;
constexpr uint32_t kPressedPixel = 0xB4B4B4;
constexpr uint32_t kEdgePixel = 0x505050;
constexpr uint32_t kFocusPixel = 0x000000;

// Whether a point lies in a shape drawn in a square `size` pixels wide; u and
// v are measured from the square's top left.
using Shape = bool (*)(double u, double v, double size);
// Paints the shape over r of s (its size is r's width), each pixel blended
// by how many of its 4 x 4 samples are inside, for smooth edges.
void PaintShape(Surface* s, const Rect& r, uint32_t pixel, Shape inside);
// A push button's face over r: an edge one pixel wide, two when `thick` or
// focused (and black then), and the face, darker while pressed.
void PaintPushFace(Surface* s, const Rect& r, bool focus, bool thick, bool pressed);

}  // namespace gfx
}  // namespace plat
