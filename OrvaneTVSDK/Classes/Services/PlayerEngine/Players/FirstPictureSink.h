#pragma once

#include <functional>
#include <memory>

#include "Platform/Render/VideoFrameSink.h"

namespace otv {

/// The system player view's video sink: hands every frame on to the sink that shows it (held
/// weakly: without it, frames are refused) and, after the first frame that sink shows since
/// `expectStream`, calls `onFirstPicture` once. Main thread only, as every video sink.
class FirstPictureSink final : public platform::render::VideoFrameSink {
 public:
  FirstPictureSink(std::weak_ptr<platform::render::VideoFrameSink> target, std::function<void()> onFirstPicture);

  /// A new stream begins: its first shown frame is told again.
  void expectStream() { told_ = false; }

  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override;
  bool showFrame(platform::render::VideoFrame frame) override;
  void clearFrame() override;

 private:
  bool shown(bool accepted);

  std::weak_ptr<platform::render::VideoFrameSink> target_;
  std::function<void()> onFirstPicture_;
  bool told_ = false;
};

}  // namespace otv
