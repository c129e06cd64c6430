#pragma once

#include <string>
#include <vector>

#include "Platform/Media/MediaPlayer.h"

namespace platform::media {

/// A media player whose values a test sets. It records what it is asked to do, in order:
/// "play", "pause", "item <url>" / "item none". `play()`, `pause()` and `replaceCurrentItem`
/// change the values by the rules of MediaPlayer (rate 1 on play unless the item failed or
/// ended, as for an item that has started; 0 on pause; a new item is not likely to keep up);
/// buffering, readiness, the end and failures happen only when the test says so.
class FakeMediaPlayer final : public MediaPlayer {
 public:
  void replaceCurrentItem(const std::optional<std::string>& url) override;
  void play() override;
  void pause() override;
  void setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) override;

  using MediaPlayer::endCurrentItem;
  using MediaPlayer::failCurrentItem;
  using MediaPlayer::setError;
  using MediaPlayer::setLikelyToKeepUp;
  using MediaPlayer::setRate;

  const std::vector<std::string>& calls() const { return calls_; }
  /// The sink last set, while it lives.
  std::shared_ptr<render::VideoFrameSink> videoSink() const { return sink_.lock(); }

 private:
  std::vector<std::string> calls_;
  std::weak_ptr<render::VideoFrameSink> sink_;
};

}  // namespace platform::media
