#include "Testing/Media/FakeMediaPlayer.h"

#include <utility>

namespace platform::media {

void FakeMediaPlayer::replaceCurrentItem(const std::optional<std::string>& url) {
  calls_.push_back(url ? "item " + *url : "item none");
  setCurrentItem(url);
}

void FakeMediaPlayer::play() {
  calls_.push_back("play");
  if (currentItemCanPlay()) setRate(1);
}

void FakeMediaPlayer::pause() {
  calls_.push_back("pause");
  setRate(0);
}

void FakeMediaPlayer::setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) { sink_ = std::move(sink); }

}  // namespace platform::media
