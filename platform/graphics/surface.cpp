// Surfaces: owned 0x00RRGGBB pixel arrays, and their PNG form.
#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/base/memory.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/graphics_internal.h"

namespace plat {

namespace gfx {

// Leaves the surface empty (zero size, null pixels) on every failure. On success every pixel
// starts as 0xFFFFFF, which is white in the 0x00RRGGBB form.
bool AllocateSurfacePixels(Surface* s, int32_t width, int32_t height) {
  s->width = 0;
  s->height = 0;
  s->pixels = nullptr;
  if (width <= 0 || height <= 0) return false;
  // The product is taken in 64 bits so that two large 32-bit sides cannot wrap before the limit
  // check. For example, 70000 × 70000 is 4.9e9, which int32_t cannot hold.
  const int64_t count = int64_t{width} * height;
  if (count > MaxSurfacePixels) return false;
  // Four bytes per pixel. At this point count is positive and no more than MaxSurfacePixels.
  auto* pixels = static_cast<uint32_t*>(MemAlloc(static_cast<std::size_t>(count) * 4));
  if (!pixels) return false;
  std::fill(pixels, pixels + count, 0xFFFFFFu);
  s->width = width;
  s->height = height;
  s->pixels = pixels;
  return true;
}

// After freeing, the fields are put back into the same empty state that a failed
// AllocateSurfacePixels leaves.
void ReleaseSurfacePixels(Surface* s) {
  MemFree(s->pixels);
  s->pixels = nullptr;
  s->width = 0;
  s->height = 0;
}

// Clamps r in place to b's edges and reports whether any area is left. Where the two don't
// overlap, r can end up inverted, and the result is false. For example, r {5,5,50,50} against b
// {0,0,20,30} becomes {5,5,20,30} and returns true.
bool Intersect(Rect* r, const Rect& b) {
  if (r->left < b.left) r->left = b.left;
  if (r->top < b.top) r->top = b.top;
  if (r->right > b.right) r->right = b.right;
  if (r->bottom > b.bottom) r->bottom = b.bottom;
  return r->left < r->right && r->top < r->bottom;
}

bool ClipToSurface(const Surface* s, Rect* r) {
  // A missing surface, or one without pixels, clips to nothing, so drawing calls skip it without
  // further checks.
  if (!s || !s->pixels) return false;
  return Intersect(r, Rect{0, 0, s->width, s->height});
}

// r is taken by value, so clipping never changes the caller's rectangle. The pixel is stored as
// given, with no blending.
void FillPixels(Surface* s, Rect r, uint32_t pixel) {
  if (!ClipToSurface(s, &r)) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // The row offset is computed in size_t so that y × width cannot overflow int32_t on large
    // surfaces.
    uint32_t* row = s->pixels + static_cast<std::size_t>(y) * s->width;
    for (int32_t x = r.left; x < r.right; ++x) row[x] = pixel;
  }
}

}  // namespace gfx

// The Surface struct and its pixels are separate allocations. When the pixels can't be had, the
// struct is freed too, so a nullptr result leaves nothing to release. Non-positive or oversized
// dimensions also give nullptr.
Surface* CreateSurface(int32_t width, int32_t height) {
  auto* s = static_cast<Surface*>(MemAlloc(sizeof(Surface)));
  if (!s) return nullptr;
  if (!gfx::AllocateSurfacePixels(s, width, height)) {
    MemFree(s);
    return nullptr;
  }
  return s;
}

void DestroySurface(Surface* surface) {
  // Null is accepted and ignored. The pixels are freed before the struct, the reverse of
  // CreateSurface.
  if (!surface) return;
  gfx::ReleaseSurfacePixels(surface);
  MemFree(surface);
}

Colour SurfacePixel(const Surface* surface, int32_t x, int32_t y) {
  // Any point outside the surface, or a null or pixel-less surface, reads as colour 0 instead of
  // failing.
  if (!surface || !surface->pixels || x < 0 || y < 0 || x >= surface->width || y >= surface->height)
    return 0;
  return gfx::FromPixel(surface->pixels[static_cast<std::size_t>(y) * surface->width + x]);
}

// libpng's simplified interface does its own error recovery, so no setjmp
// crosses this C++ code.
bool WriteSurfacePng(const Surface* surface, const char* path) {
  // Refuses missing input before any work. A failed allocation of the width × height × 3 byte
  // buffer returns false instead of letting bad_alloc escape.
  if (!surface || !surface->pixels || !path) return false;
  std::vector<uint8_t> rgb;
  try {
    rgb.resize(static_cast<std::size_t>(surface->width) * surface->height * 3);
  } catch (const std::bad_alloc&) {
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(surface->width) * surface->height;
  for (std::size_t i = 0; i < count; ++i) {
    // Each 0x00RRGGBB pixel is split high byte first: 0x00336699 gives 0x33, 0x66, 0x99, and the
    // top byte is dropped.
    uint32_t p = surface->pixels[i];
    rgb[i * 3] = static_cast<uint8_t>(p >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(p);
  }
  png_image image;
  // libpng's simplified API expects the png_image to be zeroed before the version is set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(surface->width);
  image.height = static_cast<png_uint_32>(surface->height);
  image.format = PNG_FORMAT_RGB;
  // The 0 flag keeps the samples at 8 bits. A row stride of 0 means packed rows, matching the loop
  // above, and no colour map is passed.
  int ok = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr);
  // The image is released whether or not the write succeeded.
  png_image_free(&image);
  return ok != 0;
}

Surface* ReadSurfacePng(const char* path) {
  // Every failure gives nullptr: no path, an unreadable file, an empty or oversized image, or a
  // failed allocation.
  if (!path) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    png_image_free(&image);
    return nullptr;
  }
  // Dimensions are checked before anything is allocated. Each side must fit int32_t for
  // CreateSurface, and the 64-bit product is held to MaxSurfacePixels, the same limit
  // AllocateSurfacePixels applies.
  if (image.width == 0 || image.height == 0 || image.width > INT32_MAX ||
      image.height > INT32_MAX || int64_t{image.width} * int64_t{image.height} > MaxSurfacePixels) {
    png_image_free(&image);
    return nullptr;
  }
  // Whatever the stored form (grey, palette, with alpha), read 8-bit RGB;
  // transparency is composed over white, the colour of a new surface.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb;
  try {
    // PNG_IMAGE_SIZE uses the format just set, so the buffer is width × height × 3 bytes.
    rgb.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return nullptr;
  }
  png_color white{255, 255, 255};
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  // The image is released before the surface is made; only its width and height are read
  // afterwards.
  png_image_free(&image);
  Surface* s = CreateSurface(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  if (!s) return nullptr;
  const std::size_t count = static_cast<std::size_t>(s->width) * s->height;
  for (std::size_t i = 0; i < count; ++i) {
    // Reassembles each RGB triple into 0x00RRGGBB, the reverse of the split in WriteSurfacePng.
    s->pixels[i] = (uint32_t{rgb[i * 3]} << 16) | (uint32_t{rgb[i * 3 + 1]} << 8) | rgb[i * 3 + 2];
  }
  return s;
}

}  // namespace plat
