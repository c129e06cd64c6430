#pragma once

#include <memory>

#include "Platform/Render/VideoFrameSink.h"
#include "Platform/UI/View.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::render {

/// A view that shows the latest video frame a media backend pushed, scaled to fit its bounds with
/// the frame's aspect ratio kept and centred (the rest of the view shows its background).
/// Takes no touches of its own beyond a plain view's.
class VideoLayerView : public ui::View, public VideoFrameSink {
 public:
  /// Frames wider or taller than this many pixels are refused.
  static constexpr int kMaxFrameSide = 8192;

  explicit VideoLayerView(const ui::Rect& frame = ui::Rect());
  ~VideoLayerView() override;

  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override;
  void clearFrame() override;

  /// The current frame as a Cairo RGB24 surface (owned by the view), or null.
  cairo_surface_t* frameSurface() const { return surface_; }

 private:
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace platform::render
