#include "Platform/Render/VideoLayerView.h"

#include <cairo.h>
#include <sys/mman.h>

#include <bit>
#include <climits>
#include <cstring>

namespace platform::render {

namespace {

// Hands `data` to `surface`, to be released by `release` when the surface goes. On failure the
// surface is destroyed, `data` released and null returned.
cairo_surface_t* attachToSurface(cairo_surface_t* surface, void* data, cairo_destroy_func_t release) {
  static const cairo_user_data_key_t kKey{};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kKey, data, release) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    release(data);
    return nullptr;
  }
  return surface;
}

// An RGB24 surface on memory mapped with its pages already present: a frame's first copy then
// takes no page fault per page (costly in a virtual machine: a few milliseconds for one 640x360
// frame), while the memory still goes back to the system with the surface.
cairo_surface_t* makeFrameSurface(int width, int height) {
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
  if (stride <= 0) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  struct Mapping {
    void* memory;
    std::size_t bytes;
  };
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(memory),
                                                                 CAIRO_FORMAT_RGB24, width, height, stride);
  return attachToSurface(surface, new Mapping{memory, bytes}, [](void* data) {
    auto* held = static_cast<Mapping*>(data);
    ::munmap(held->memory, held->bytes);
    delete held;
  });
}

// An RGB24 surface over the frame's own bytes, holding its owner; null when Cairo cannot read
// them where they are. Cairo's RGB24 is a native-endian 0x00RRGGBB word: in memory on a
// little-endian machine that is B, G, R, x, the BGRx layout itself.
cairo_surface_t* borrowFrameSurface(const VideoFrame& frame) {
  constexpr std::size_t kAlignment = sizeof(std::uint32_t);
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  if (frame.stride % kAlignment != 0 || frame.stride > static_cast<std::size_t>(INT_MAX) ||
      reinterpret_cast<std::uintptr_t>(frame.bgrx) % kAlignment != 0) {
    return nullptr;
  }
  // Cairo takes the bytes as writable; the view never draws into a frame surface.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(frame.bgrx),
                                                                 CAIRO_FORMAT_RGB24, frame.width, frame.height,
                                                                 static_cast<int>(frame.stride));
  return attachToSurface(surface, new std::shared_ptr<const void>(frame.owner),
                         [](void* data) { delete static_cast<std::shared_ptr<const void>*>(data); });
}

bool acceptable(int width, int height, std::size_t stride, const std::uint8_t* bgrx) {
  return bgrx != nullptr && width > 0 && height > 0 && width <= VideoLayerView::kMaxFrameSide &&
         height <= VideoLayerView::kMaxFrameSide && stride >= static_cast<std::size_t>(width) * 4;
}

}  // namespace

VideoLayerView::VideoLayerView(const ui::Rect& frame) : ui::View(frame) {}

VideoLayerView::~VideoLayerView() { clearFrame(); }

bool VideoLayerView::pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) {
  if (!acceptable(width, height, stride, bgrx)) return false;
  // Reuse the surface while the frame size stays the same (the usual case: every frame), unless
  // it shows a frame's own bytes, which are never written.
  if (surface_ == nullptr || borrowed_ || cairo_image_surface_get_width(surface_) != width ||
      cairo_image_surface_get_height(surface_) != height) {
    cairo_surface_t* made = makeFrameSurface(width, height);
    if (made == nullptr) return false;
    replaceSurface(made, false);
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

bool VideoLayerView::showFrame(VideoFrame frame) {
  if (!acceptable(frame.width, frame.height, frame.stride, frame.bgrx)) return false;
  if (cairo_surface_t* borrowed = borrowFrameSurface(frame)) {
    replaceSurface(borrowed, true);
    return true;
  }
  return pushFrame(frame.width, frame.height, frame.stride, frame.bgrx);
}

void VideoLayerView::replaceSurface(cairo_surface_t* surface, bool borrowed) {
  clearFrame();
  surface_ = surface;
  borrowed_ = borrowed;
}

void VideoLayerView::clearFrame() {
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  borrowed_ = false;
}

}  // namespace platform::render
