#pragma once

#include <string>
#include <vector>

#include "Platform/Media/MediaPlayer.h"

namespace platform::media {

/// A media player whose values a test sets. It records what it is asked to do, in order:
/// "play", "pause", "item <url>" / "item none"; `pause()` sets the rate to 0, as a player does,
/// and nothing else changes a value unless the test says so.
class FakeMediaPlayer final : public MediaPlayer {
 public:
  void replaceCurrentItem(const std::optional<std::string>& url) override;
  void play() override;
  void pause() override;
  void setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) override;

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
