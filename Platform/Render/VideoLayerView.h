#pragma once

#include <memory>

#include "Platform/Render/VideoFrameSink.h"
#include "Platform/UI/View.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::render {

/// A view that shows the latest video frame a media backend pushed, scaled to fit its bounds with
/// the frame's aspect ratio kept and centred (the rest of the view shows its background).
/// Takes no touches of its own beyond a plain view's. A frame given with `showFrame` is shown
/// where it lies, without a copy, when its rows suit Cairo (stride and address 4-byte aligned);
/// the view then holds the frame's owner until the next frame, `clearFrame` or its own end.
class VideoLayerView : public ui::View, public VideoFrameSink {
 public:
  /// Frames wider or taller than this many pixels are refused.
  static constexpr int kMaxFrameSide = 8192;

  explicit VideoLayerView(const ui::Rect& frame = ui::Rect());
  ~VideoLayerView() override;

  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override;
  bool showFrame(VideoFrame frame) override;
  void clearFrame() override;

  /// The current frame as a Cairo RGB24 surface (owned by the view), or null. Only to be read
  /// from: its pixels may be a media backend's own.
  cairo_surface_t* frameSurface() const { return surface_; }

 private:
  void replaceSurface(cairo_surface_t* surface, bool borrowed);

  cairo_surface_t* surface_ = nullptr;
  // Whether `surface_` shows a frame's own bytes (never written), or memory of the view's own.
  bool borrowed_ = false;
};

}  // namespace platform::render
