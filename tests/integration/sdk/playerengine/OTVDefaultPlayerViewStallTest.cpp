// What the system player view tells its listeners (and so the host) about a stream that stops
// coming: `buffering`, then a failure at the player's stall limit, never `ready` or `playing`
// before the stream's media; an honest stream still reaches `playing`. The players here have a
// short stall limit, so that the test stays fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Service.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/LoopbackPeer.h"
#include "support/MediaTestServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;
using platform::runtime::RunLoop;

constexpr double kStallSeconds = 2;

class Heard final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, otv::OTVPlayerState state) override { calls.emplace_back(otv::caseName(state)); }
  void playerView(otv::OTVPlayerView&, float) override {}
  void playerViewDidFail(otv::OTVPlayerView&, const std::string& description) override {
    calls.push_back("fail " + description);
  }
  std::vector<std::string> calls;
};

class OTVDefaultPlayerViewStallTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = missingGStreamerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  }
  void TearDown() override {
    if (view) view->stop(true);
    view.reset();
    RunLoop::main().runUntil([] { return false; }, 0.1);  // lets the stopped player go
  }
  void play(const std::string& url) {
    view = std::make_shared<otv::OTVDefaultPlayerView>(platform::ui::Rect(0, 0, 320, 180));
    listener = std::make_shared<Heard>();
    view->setPlaybackDelegate(listener);
    view->play(url);
  }
  bool heardFailure() const {
    return std::any_of(listener->calls.begin(), listener->calls.end(),
                       [](const std::string& call) { return call.rfind("fail ", 0) == 0; });
  }

  // The stall limit of the players the view makes from now on.
  double stallSeconds = kStallSeconds;
  platform::runtime::ScopedService<MediaPlayer::Factory> players{
      MediaPlayer::service(), std::make_shared<MediaPlayer::Factory>([this]() -> std::shared_ptr<MediaPlayer> {
        GStreamerMediaPlayer::Options options;
        options.stallSeconds = stallSeconds;
        return std::make_shared<GStreamerMediaPlayer>(options);
      })};
  platform::runtime::LogCapture console;
  std::shared_ptr<Heard> listener;
  std::shared_ptr<otv::OTVDefaultPlayerView> view;
};

TEST_F(OTVDefaultPlayerViewStallTest, AStalledStreamIsBufferingThenFails) {
  LoopbackPeer server("media/stalls.py");
  for (const std::string path : {"/held/playlist.m3u8", "/half/playlist.m3u8"}) {
    SCOPED_TRACE(path);
    play(server.baseUrl() + path);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return heardFailure(); }, kStallSeconds + 20));
    const std::vector<std::string> noMedia{"buffering", "fail the stream made no progress for 2 s"};
    if (path.starts_with("/held/")) {
      EXPECT_EQ(listener->calls, noMedia);
    } else {
      // Half a segment may hold pictures enough to play a moment: then the failure follows them,
      // and the rate the failure brings back to 0 may be heard as a pause after it.
      ASSERT_FALSE(listener->calls.empty());
      EXPECT_EQ(listener->calls.front(), noMedia.front());
      const auto failure = std::find(listener->calls.begin(), listener->calls.end(), noMedia.back());
      ASSERT_NE(failure, listener->calls.end());
      const std::vector<std::string> after(failure + 1, listener->calls.end());
      EXPECT_TRUE(after.empty() || after == std::vector<std::string>{"paused"}) << testing::PrintToString(after);
    }
    EXPECT_NE(view->currentState(), otv::OTVPlayerState::playing);
    view->stop(true);
  }
}

TEST_F(OTVDefaultPlayerViewStallTest, AnHonestStreamIsReadyAndPlayingOnceItsPictureCame) {
  // Long enough for the first picture of a start under the sanitizers on a busy machine.
  stallSeconds = 5;
  MediaTestServer server;
  play(server.url(MediaTestServer::Resource::livePlaylist));
  EXPECT_EQ(listener->calls, std::vector<std::string>{"buffering"}) << "nothing plays from the play call";
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return view->currentState() == otv::OTVPlayerState::playing; }, 15));
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"buffering", "ready", "playing"}));
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return view->playerLayer()->frameSurface() != nullptr; }, 5));
  RunLoop::main().runUntil([] { return false; }, 2 * stallSeconds);
  EXPECT_FALSE(heardFailure());
}

}  // namespace
}  // namespace otvtest
