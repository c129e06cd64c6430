#include "Platform/Render/VideoLayerView.h"

#include <cairo.h>
#include <sys/mman.h>

#include <bit>
#include <cstring>

namespace platform::render {

namespace {

// An RGB24 surface on memory mapped with its pages already present: a frame's first copy then
// takes no page fault per page (costly in a virtual machine: a few milliseconds for one 640x360
// frame), while the memory still goes back to the system with the surface.
cairo_surface_t* makeFrameSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(memory),
                                                                 CAIRO_FORMAT_RGB24, width, height, stride);
  struct Mapping {
    void* memory;
    std::size_t bytes;
  };
  static const cairo_user_data_key_t kMappingKey{};
  auto* mapping = new Mapping{memory, bytes};
  const auto unmap = [](void* data) {
    auto* held = static_cast<Mapping*>(data);
    ::munmap(held->memory, held->bytes);
    delete held;
  };
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kMappingKey, mapping, unmap) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    unmap(mapping);
    return nullptr;
  }
  return surface;
}

}  // namespace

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
    cairo_surface_t* made = makeFrameSurface(width, height);
    if (made == nullptr) return false;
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
