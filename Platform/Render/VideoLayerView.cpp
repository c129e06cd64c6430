#include "Platform/Render/VideoLayerView.h"

#include <cairo.h>

#include <bit>
#include <cstring>

namespace platform::render {

VideoLayerView::VideoLayerView(const ui::Rect& frame) : ui::View(frame) {}

VideoLayerView::~VideoLayerView() { clearFrame(); }

bool VideoLayerView::pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) {
  if (bgrx == nullptr || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide ||
      stride < static_cast<std::size_t>(width) * 4) {
    return false;
  }
  // Reuse the surface while the frame size stays the same (the usual case: every frame).
  if (surface_ == nullptr || cairo_image_surface_get_width(surface_) != width ||
      cairo_image_surface_get_height(surface_) != height) {
    cairo_surface_t* made = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(made) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(made);
      return false;
    }
    clearFrame();
    surface_ = made;
  }
  cairo_surface_flush(surface_);
  // Cairo's RGB24 is a native-endian 0x00RRGGBB word: in memory on a little-endian machine that is
  // B, G, R, x, the BGRx layout itself. The unused byte is written as is; Cairo ignores it.
  unsigned char* target = cairo_image_surface_get_data(surface_);
  const std::size_t targetStride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface_));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = bgrx + static_cast<std::size_t>(y) * stride;
    unsigned char* out = target + static_cast<std::size_t>(y) * targetStride;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, in, rowBytes);
    } else {
      auto* words = reinterpret_cast<std::uint32_t*>(out);
      for (int x = 0; x < width; ++x) {
        words[x] = (std::uint32_t{in[x * 4 + 2]} << 16) | (std::uint32_t{in[x * 4 + 1]} << 8) | in[x * 4];
      }
    }
  }
  cairo_surface_mark_dirty(surface_);
  return true;
}

void VideoLayerView::clearFrame() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

}  // namespace platform::render
