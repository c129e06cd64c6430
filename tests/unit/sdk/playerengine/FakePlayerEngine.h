#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Services/PlayerEngine/OTVPlayerEngineProtocol.h"

namespace otvtest {

/// A player engine whose player state a test sets; it records the playback calls it gets
/// ("play", "pause", "stop") and does nothing else.
class FakePlayerEngine final : public otv::OTVPlayerEngineProtocol {
 public:
  std::shared_ptr<platform::ui::View> getOverlaysLayer() override { return nullptr; }
  otv::OTVPlayerState getPlayerState() override { return state; }
  bool isPlaybackControlsEnabled() override { return true; }
  void setIsPlaybackControlsEnabled(bool) override {}
  std::shared_ptr<otv::OTVPlayerView> customPlayer() override { return nullptr; }
  void setCustomPlayer(std::shared_ptr<otv::OTVPlayerView>) override {}
  void addPlaybackDelegate(std::weak_ptr<otv::OTVPlayerViewPlayback>) override {}
  void removeAllPlaybackDelegates() override {}
  void play() override { calls.emplace_back("play"); }
  void playAfterLoosedNetworkConnection(bool) override {}
  void play(const std::string&) override {}
  void play(const std::string&, otv::OTVPlatformType) override {}
  void play(bool, const std::string&, const std::string&, otv::OTVPlatformType) override {}
  void playWithM3u8(bool, const std::string&, const std::string&, otv::OTVPlatformType) override {}
  void pause() override { calls.emplace_back("pause"); }
  void pauseWhileLooseNetworkConnection(bool) override {}
  void stop() override { calls.emplace_back("stop"); }
  void stateNone() override {}
  void stateLoading() override {}
  void stateOfflineCover() override {}
  void stateMessage(const std::optional<std::string>&) override {}

  otv::OTVPlayerState state = otv::OTVPlayerState::unknown;
  std::vector<std::string> calls;
};

}  // namespace otvtest
