#include "Services/PlayerEngine/Players/FirstPictureSink.h"

#include <utility>

namespace otv {

FirstPictureSink::FirstPictureSink(std::weak_ptr<platform::render::VideoFrameSink> target,
                                   std::function<void()> onFirstPicture)
    : target_(std::move(target)), onFirstPicture_(std::move(onFirstPicture)) {}

bool FirstPictureSink::pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) {
  const auto target = target_.lock();
  return shown(target && target->pushFrame(width, height, stride, bgrx));
}

bool FirstPictureSink::showFrame(platform::render::VideoFrame frame) {
  const auto target = target_.lock();
  return shown(target && target->showFrame(std::move(frame)));
}

void FirstPictureSink::clearFrame() {
  if (const auto target = target_.lock()) target->clearFrame();
}

bool FirstPictureSink::shown(bool accepted) {
  if (accepted && !told_) {
    told_ = true;
    if (onFirstPicture_) onFirstPicture_();
  }
  return accepted;
}

}  // namespace otv
