#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::render {

/// Where a media backend puts decoded video frames: BGRx, 4 bytes a pixel (blue, green, red,
/// unused), rows `stride` bytes apart. Called on the main thread.
class VideoFrameSink {
 public:
  virtual ~VideoFrameSink() = default;

  /// Shows this frame from now on (the bytes are copied). Returns false, keeping the previous
  /// frame, when the size is not positive, larger than the sink accepts, or the stride too small.
  virtual bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) = 0;
  /// Shows no picture any more.
  virtual void clearFrame() = 0;
};

}  // namespace platform::render
