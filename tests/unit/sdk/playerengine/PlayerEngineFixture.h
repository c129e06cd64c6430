#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/Log.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"
#include "support/TestEnvironment.h"

namespace otvtest {

/// Records every state a player view reports, as the case names, and its failures ("failed:
/// <description>") and first pictures ("first picture") in the same list.
class RecordingPlayback final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, otv::OTVPlayerState state) override {
    states.emplace_back(otv::caseName(state));
  }
  void playerView(otv::OTVPlayerView&, float) override { ++playTimes; }
  void playerViewDidFail(otv::OTVPlayerView&, const std::string& description) override {
    states.push_back("failed: " + description);
  }
  void playerViewDidShowFirstPicture(otv::OTVPlayerView&) override { states.emplace_back("first picture"); }

  std::vector<std::string> states;
  int playTimes = 0;
};

/// The player views' and layers' world in virtual time: every service faked by the test
/// environment (manual main loop, fake media players, recording image loader, fixed-advance
/// text measurer) and the console captured.
class PlayerEngineFixture : public testing::Test {
 protected:
  ~PlayerEngineFixture() override {
    for (const auto& view : animatedViews_) platform::animation::removeAllAnimations(*view);
    env.loop().runPending();
  }

  /// Takes the view's animations off when the test ends, so nothing carries over.
  void tracksAnimationsOf(std::shared_ptr<platform::ui::View> view) { animatedViews_.push_back(std::move(view)); }
  /// The media player made last (each player view makes one).
  platform::media::FakeMediaPlayer& player() {
    auto latest = env.latestMediaPlayer();
    if (!latest) throw std::logic_error("no media player alive");
    return *latest;
  }

  TestEnvironment env;
  platform::runtime::ManualRunLoop* loop = &env.loop();
  platform::net::RecordingImageLoader* imageLoader = &env.images();
  platform::runtime::LogCapture console;

 private:
  std::vector<std::shared_ptr<platform::ui::View>> animatedViews_;
};

}  // namespace otvtest
