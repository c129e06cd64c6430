#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;

namespace platform::net {

/// Bounds the decoded pictures the image loader keeps alive, all together: every picture it hands
/// out counts (4 bytes a pixel) from then until its surface is destroyed, wherever it is held (image
/// views, the cache, a caller). The process's loader holds one, so the pictures its views show are
/// bounded in all, however many views ask.
///
/// Main thread for `charge`; a surface may be destroyed on any thread.
class ImagePixelBudget {
 public:
  explicit ImagePixelBudget(std::size_t capacityBytes)
      : capacity_(capacityBytes), held_(std::make_shared<std::atomic<std::size_t>>(0)) {}

  /// Counts `surface` (an image surface) until it is destroyed. False, and nothing counted, when
  /// it would take the pictures held past the capacity. A surface counted already is not counted
  /// twice.
  bool charge(cairo_surface_t* surface);
  /// The bytes of the pictures counted and still alive.
  std::size_t heldBytes() const { return held_->load(); }
  std::size_t capacityBytes() const { return capacity_; }
  /// What `surface` counts for: 4 bytes a pixel.
  static std::size_t cost(cairo_surface_t* surface);

 private:
  std::size_t capacity_;
  std::shared_ptr<std::atomic<std::size_t>> held_;
};

}  // namespace platform::net
