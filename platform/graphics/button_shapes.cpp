// Button shapes: push button faces and small shapes with smooth edges,
// shared by the controls, the bars and the message boxes.
#include <cstddef>

#include "platform/graphics/graphics_internal.h"

namespace plat {
namespace gfx {

// Each pixel is sampled at 4 by 4 points. Each point is passed to inside relative to the
// rectangle's top left, with the rectangle's width as size. The pixel then moves hits/16 of the
// way to the colour, rounded: 8 hits of 0 over 255 gives (255 * 8 + 8) / 16 = 128. The top byte is
// dropped.
void PaintShape(Surface* s, const Rect& r, uint32_t pixel, Shape inside) {
  const double size = r.right - r.left;
  for (int32_t py = r.top; py < r.bottom; ++py) {
    if (py < 0 || py >= s->height) continue;
    for (int32_t px = r.left; px < r.right; ++px) {
      if (px < 0 || px >= s->width) continue;
      int32_t hits = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          const double u = (px - r.left) + (sx + 0.5) / 4, v = (py - r.top) + (sy + 0.5) / 4;
          if (inside(u, v, size)) ++hits;
        }
      }
      if (hits == 0) continue;
      uint32_t& dst = s->pixels[static_cast<std::size_t>(py) * s->width + px];
      uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t a = (dst >> shift) & 0xFF, b = (pixel >> shift) & 0xFF;
        out |= ((a * static_cast<uint32_t>(16 - hits) + b * static_cast<uint32_t>(hits) + 8) / 16) << shift;
      }
      dst = out;
    }
  }
}

// The outer band is 2 pixels wide when focused or thick, else 1; the inside gets the face or
// pressed colour.
void PaintPushFace(Surface* s, const Rect& r, bool focus, bool thick, bool pressed) {
  const int32_t edge = focus || thick ? 2 : 1;
  FillPixels(s, r, focus ? kFocusPixel : kEdgePixel);
  FillPixels(s, Rect{r.left + edge, r.top + edge, r.right - edge, r.bottom - edge}, pressed ? kPressedPixel : kFacePixel);
}

}  // namespace gfx
}  // namespace plat
