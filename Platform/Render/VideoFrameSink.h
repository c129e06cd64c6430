#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::render {

/// A decoded picture a sink may keep instead of copying: BGRx, 4 bytes a pixel (blue, green,
/// red, unused), rows `stride` bytes apart from `bgrx`. The bytes stay valid and unchanged while
/// `owner` lives; the sink only reads them.
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
  const std::uint8_t* bgrx = nullptr;
  std::shared_ptr<const void> owner;
};

/// Where a media backend puts decoded video frames: BGRx, 4 bytes a pixel (blue, green, red,
/// unused), rows `stride` bytes apart. Called on the main thread.
class VideoFrameSink {
 public:
  virtual ~VideoFrameSink() = default;

  /// Shows this frame from now on (the bytes are copied). Returns false, keeping the previous
  /// frame, when the size is not positive, larger than the sink accepts, or the stride too small.
  virtual bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) = 0;
  /// Shows this frame from now on, holding `frame.owner` until the next frame or `clearFrame`
  /// where the sink can show the bytes where they are; otherwise it copies them and lets the owner
  /// go at once (the default). Refuses what `pushFrame` refuses, letting the owner go.
  virtual bool showFrame(VideoFrame frame) { return pushFrame(frame.width, frame.height, frame.stride, frame.bgrx); }
  /// Shows no picture any more.
  virtual void clearFrame() = 0;
};

}  // namespace platform::render
