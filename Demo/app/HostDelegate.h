#pragma once

#include <functional>
#include <string>

#include "OTVPlayerPlaybackProtocol.h"

namespace demo {

/// The demo's side of the player: every callback of the SDK becomes one line through `report`.
/// Playback carries on across a connection loss. Counts the failures it was told of, and keeps
/// whether the player ever reported `playing`.
class HostDelegate final : public otv::OTVPlayerPlaybackProtocol {
 public:
  using Report = std::function<void(const std::string& line)>;

  explicit HostDelegate(Report report) : report_(std::move(report)) {}

  void playerDidChange(otv::OTVPlayerState state) override;
  void playerDidPlay(float time) override;
  void playerDidFail(otv::OTVPlayerError error, const std::optional<std::string>& message) override;
  void networkReachabilityDidChange(bool isReachable) override;
  bool shouldResumePlaybackAfterConnectionLoss() override { return true; }

  int failures() const { return failures_; }
  bool sawPlaying() const { return sawPlaying_; }

 private:
  Report report_;
  int failures_ = 0;
  bool sawPlaying_ = false;
};

}  // namespace demo
