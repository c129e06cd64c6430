#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Media/FakeMediaPlayer.h"
#include "Platform/Net/FakeHttpClient.h"
#include "Platform/Net/RecordingImageLoader.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/FixedAdvanceTextMeasurer.h"
#include "Platform/UI/TextMeasurer.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otvtest {

/// Records every state a player view reports, as the case names.
class RecordingPlayback final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, otv::OTVPlayerState state) override {
    states.emplace_back(otv::caseName(state));
  }
  void playerView(otv::OTVPlayerView&, float) override { ++playTimes; }

  std::vector<std::string> states;
  int playTimes = 0;
};

/// The player views' and layers' world in virtual time: a manual main loop, fake media players
/// (each one made is kept in `players`), a recording image loader, a fixed-advance text measurer,
/// a fake HTTP client and the console captured. Everything is restored when the test ends.
class PlayerEngineFixture : public testing::Test {
 protected:
  PlayerEngineFixture() {
    platform::media::MediaPlayer::setFactory([this] {
      auto player = std::make_shared<platform::media::FakeMediaPlayer>();
      players.push_back(player);
      return player;
    });
    platform::net::ImageLoader::setShared(imageLoader);
  }
  ~PlayerEngineFixture() override {
    for (const auto& view : animatedViews_) platform::animation::removeAllAnimations(*view);
    loop->runPending();
    platform::media::MediaPlayer::setFactory(nullptr);
    platform::net::ImageLoader::setShared(nullptr);
  }

  /// Takes the view's animations off when the test ends, so nothing carries over.
  void tracksAnimationsOf(std::shared_ptr<platform::ui::View> view) { animatedViews_.push_back(std::move(view)); }

  std::shared_ptr<platform::runtime::ManualRunLoop> loop = std::make_shared<platform::runtime::ManualRunLoop>();
  platform::runtime::ScopedMainRunLoop loopGuard{loop};
  std::shared_ptr<platform::net::RecordingImageLoader> imageLoader =
      std::make_shared<platform::net::RecordingImageLoader>();
  std::shared_ptr<platform::net::FakeHttpClient> http = std::make_shared<platform::net::FakeHttpClient>();
  platform::net::ScopedSharedHttpClient httpGuard{http};
  platform::ui::ScopedTextMeasurer measurerGuard{std::make_shared<platform::ui::FixedAdvanceTextMeasurer>()};
  platform::runtime::LogCapture console;
  std::vector<std::shared_ptr<platform::media::FakeMediaPlayer>> players;

 private:
  std::vector<std::shared_ptr<platform::ui::View>> animatedViews_;
};

}  // namespace otvtest
