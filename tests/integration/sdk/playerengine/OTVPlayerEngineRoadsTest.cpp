/*
 * Plays media through OTVPlayerEngine by three roads and checks each by what a host would see: an
 * HLS playlist from a local media server in the default player view, a Twitch channel resolved
 * against a loopback peer running twitch/server.py, and a YouTube watch address in the iframe
 * player view served by a local site. The fixture builds the engine on a root view and registers
 * one listener before any test plays, so every state change is recorded from the start. The tests
 * judge playback by rendering the root and counting sampled pixels above the controls bar.
 * TearDown drops the engine and pumps the run loop briefly so stopped players can finish.
 */
#include "Services/PlayerEngine/OTVPlayerEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/HostSettings.h"
#include "support/LoopbackPeer.h"
#include "support/MediaTestServer.h"
#include "support/VideoSiteStandIn.h"

namespace otvtest {
namespace {

using otv::OTVPlatformType;
using otv::OTVPlayerEngine;
using otv::OTVPlayerState;
using platform::render::Renderer;
using platform::runtime::RunLoop;
using platform::ui::Image;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::View;
using Resource = MediaTestServer::Resource;

// Generous: the machine may be shared and loaded.
constexpr double kTimeout = 40;
// The size of the root view and of every rendered picture; countAboveTheBar walks the same grid,
// so the pixel thresholds in the tests depend on these values.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// Given both to the loopback peer and to setStreamAppId; the peer answers a token request only for
// the client id it was started with.
constexpr const char* kTwitchClientId = "client-1";

// Keeps every reported state in arrival order; the float overload only counts play-time reports
// without keeping their values.
class RoadHeardStates final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, OTVPlayerState state) override { states.push_back(state); }
  void playerView(otv::OTVPlayerView&, float) override { ++playTimes; }
  // True if the state was reported at any point, even if later states replaced it.
  bool heard(OTVPlayerState state) const { return std::find(states.begin(), states.end(), state) != states.end(); }

  std::vector<OTVPlayerState> states;
  int playTimes = 0;
};

// How many sampled pixels of `image` above the controls bar match `matches`.
int countAboveTheBar(const Image& image, const std::function<bool(const Pixel&)>& matches) {
  int count = 0;
  // Steps by 4 in both directions and leaves out the bottom 48 rows: rows 0 to 308 and columns 0
  // to 636, which is 78 × 160 = 12480 samples.
  for (int y = 0; y < kHeight - 48; y += 4) {
    for (int x = 0; x < kWidth; x += 4) count += matches(*image.pixelAt(x, y)) ? 1 : 0;
  }
  return count;
}

// All three channels must be above 200, so only near-white pixels count.
bool isBright(const Pixel& pixel) { return pixel.red > 200 && pixel.green > 200 && pixel.blue > 200; }

class OTVPlayerEngineRoadsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Checked before the engine is made, so a host without the needed elements skips each case
    // instead of failing it.
    if (std::string missing = missingGStreamerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    // Made on root so the engine's views sit inside the container that picture() renders.
    engine = OTVPlayerEngine::make(root);
    engine->addPlaybackDelegate(listener);
  }
  void TearDown() override {
    // Released before the run loop is pumped; a predicate that is always false makes runUntil
    // simply run events for 0.2 s.
    engine.reset();
    RunLoop::main().runUntil([] { return false; }, 0.2);  // lets the stopped players go
  }

  // The container as a host draws it.
  std::optional<Image> picture() {
    // Lays out first, so the rendered frames match the latest changes to the views.
    root->layoutIfNeeded();
    return Renderer::render(*root, kWidth, kHeight);
  }
  // Waits until the view plays and a drawn picture of the container shows enough pixels that
  // `matches` (the stream's picture); that picture ends in `shown`.
  bool waitForPicture(const std::function<bool(const Pixel&)>& matches, int enough, std::optional<Image>& shown) {
    return RunLoop::main().runUntil(
        [&] {
          // Nothing is rendered until the engine reports playing; after that, shown keeps the
          // latest picture, even when the wait times out.
          if (engine->getPlayerState() != OTVPlayerState::playing) return false;
          shown = picture();
          return shown && countAboveTheBar(*shown, matches) >= enough;
        },
        kTimeout);
  }

  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, kWidth, kHeight));
  std::shared_ptr<RoadHeardStates> listener = std::make_shared<RoadHeardStates>();
  std::shared_ptr<OTVPlayerEngine> engine;
  // Captures log lines so the tests can look for the engine's messages.
  platform::runtime::LogCapture console;
};

TEST_F(OTVPlayerEngineRoadsTest, AnHlsStreamPlaysThroughTheEngineIntoADrawnPictureOfTheContainer) {
  MediaTestServer server;
  const auto before = picture();
  ASSERT_TRUE(before);
  // A bare container has no bright pixels, so any bright pixels found later must come from the
  // stream.
  EXPECT_EQ(countAboveTheBar(*before, isBright), 0);

  engine->playWithM3u8(false, server.url(Resource::vodPlaylist), "", OTVPlatformType::videoOrvane);
  ASSERT_TRUE(std::dynamic_pointer_cast<otv::OTVDefaultPlayerView>(engine->playerView()));
  std::optional<Image> shown;
  ASSERT_TRUE(waitForPicture(isBright, 3, shown)) << "the ball of the test stream never showed";
  EXPECT_TRUE(listener->heard(OTVPlayerState::ready));
  EXPECT_TRUE(engine->stateLayer()->fullScreenCoverImageView()->isHidden()) << "playing took the cover away";

  engine->pause();
  // Checked right after the call, so pause must report its state synchronously; stop must leave
  // stopped as the last reported state and clear the player view.
  EXPECT_EQ(engine->getPlayerState(), OTVPlayerState::paused);
  engine->stop();
  EXPECT_EQ(listener->states.back(), OTVPlayerState::stopped);
  EXPECT_EQ(engine->playerView(), nullptr);
}

TEST_F(OTVPlayerEngineRoadsTest, ATwitchChannelResolvesAgainstTheLoopbackServiceAndPlays) {
  MediaTestServer server;
  LoopbackPeer twitch{"twitch/server.py", {kTwitchClientId, server.url(Resource::vodPlaylist)}};
  HostSettings settings;
  // Both the Twitch API host and the playlist host name the "Loopback" entry, which points at the
  // peer; the peer serves the media server's VOD playlist, so the channel plays the same test
  // stream.
  settings.set("OrvaneTVSDKNetwork", {{"Twitch_Api_Host_Environment", "Loopback"},
                                      {"Twitch_Playlist_Host_Environment", "Loopback"},
                                      {"Loopback", twitch.baseUrl()}});
  otv::Constants::Twitch::setStreamAppId(kTwitchClientId);

  engine->play(true, "https://player.twitch.tv/?channel=abc&parent=example.com", "", OTVPlatformType::videoTwitch);
  std::optional<Image> shown;
  ASSERT_TRUE(waitForPicture(isBright, 3, shown)) << "the resolved playlist never showed";
  // The log shows the playlist address the channel resolved to, on the peer's base URL.
  EXPECT_TRUE(console.contains("Twitch: stream url=" + twitch.baseUrl() + "/api/channel/hls/abc.m3u8"));
  // A Twitch channel makes the controls show the live style.
  EXPECT_TRUE(engine->controlsLayer()->isLive());

  // A refused channel writes its error and leaves the stream playing.
  engine->play(true, "https://player.twitch.tv/?channel=refuse", "", OTVPlatformType::videoTwitch);
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return console.contains("error The operation couldn’t be completed. (TwitchErrors.TokenNotExists)"); },
      kTimeout));
}

TEST_F(OTVPlayerEngineRoadsTest, AYouTubeStreamPlaysInTheIframePlayerAndShowsInTheContainer) {
  VideoSiteStandIn site;
  ASSERT_EQ(site.problem(), "");
  otv::YTPlayerView::setIframeApiUrl(site.iframeApiUrl());

  engine->playWithM3u8(false, site.origin() + "/watch?v=" + VideoSiteStandIn::kVideoId, "",
                       OTVPlatformType::videoYouTube);
  // A YouTube platform type makes the engine choose the iframe-based view.
  ASSERT_TRUE(std::dynamic_pointer_cast<otv::OTVYouTubePlayerView>(engine->playerView()));
  std::optional<Image> shown;
  // Needs 500 of the 12480 samples to show the clip's background colour, far more than the 3
  // bright samples needed for the HLS ball.
  EXPECT_TRUE(waitForPicture(&VideoSiteStandIn::isClipBackground, 500, shown)) << "the clip never showed";
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return listener->playTimes > 0; }, kTimeout)) << "play time arrives";

  // Replacing it with an HLS stream stops it loudly first.
  MediaTestServer server;
  // Cleared so that the front of the list is the first state reported by the replacing play.
  listener->states.clear();
  engine->playWithM3u8(false, server.url(Resource::vodPlaylist), "", OTVPlatformType::unknown);
  ASSERT_FALSE(listener->states.empty());
  // Checked as soon as playWithM3u8 returns, so the YouTube view must report stopped
  // synchronously, before the new stream starts.
  EXPECT_EQ(listener->states.front(), OTVPlayerState::stopped);
  EXPECT_TRUE(waitForPicture(isBright, 3, shown));
  // Puts the default iframe API address back for later tests.
  otv::YTPlayerView::setIframeApiUrl(std::nullopt);
}

}  // namespace
}  // namespace otvtest
