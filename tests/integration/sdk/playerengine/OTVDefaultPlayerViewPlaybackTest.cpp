#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"

namespace otvtest {
namespace {

using otv::OTVDefaultPlayerView;
using otv::OTVPlayerState;
using platform::runtime::RunLoop;
using Resource = MediaTestServer::Resource;

class HeardStates final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, OTVPlayerState state) override { states.emplace_back(otv::caseName(state)); }
  void playerView(otv::OTVPlayerView&, float) override { ++playTimes; }

  bool heard(const std::string& state) const { return std::find(states.begin(), states.end(), state) != states.end(); }
  std::string text() const {
    std::string joined;
    for (const auto& state : states) joined += state + " ";
    return joined;
  }

  std::vector<std::string> states;
  int playTimes = 0;
};

class OTVDefaultPlayerViewPlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = missingGStreamerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    server = std::make_unique<MediaTestServer>();
    view = std::make_shared<OTVDefaultPlayerView>(platform::ui::Rect(0, 0, 320, 180));
    view->setPlaybackDelegate(listener);
  }
  void TearDown() override {
    if (view) view->stop(true);
    view.reset();
    RunLoop::main().runUntil([] { return false; }, 0.1);  // lets the stopped player go
  }

  bool waitFor(const std::function<bool()>& done, double seconds = 15) {
    return RunLoop::main().runUntil(done, seconds);
  }
  bool pictureShown() const {
    cairo_surface_t* frame = view->playerLayer() ? view->playerLayer()->frameSurface() : nullptr;
    return frame != nullptr;
  }

  std::unique_ptr<MediaTestServer> server;
  std::shared_ptr<HeardStates> listener = std::make_shared<HeardStates>();
  std::shared_ptr<OTVDefaultPlayerView> view;
  platform::runtime::LogCapture console;
};

TEST_F(OTVDefaultPlayerViewPlaybackTest, HlsStreamBuffersPlaysIntoTheViewPausesAndResumes) {
  view->play(server->url(Resource::vodPlaylist));
  ASSERT_FALSE(listener->states.empty());
  EXPECT_EQ(listener->states.front(), "buffering");
  ASSERT_TRUE(waitFor([&] { return view->currentState() == OTVPlayerState::playing && pictureShown(); }))
      << listener->text();
  EXPECT_TRUE(listener->heard("ready"));
  EXPECT_LT(std::find(listener->states.begin(), listener->states.end(), "ready"),
            std::find(listener->states.begin(), listener->states.end(), "playing"));
  cairo_surface_t* frame = view->playerLayer()->frameSurface();
  EXPECT_EQ(cairo_image_surface_get_width(frame), MediaTestServer::kVideoWidth);
  EXPECT_EQ(cairo_image_surface_get_height(frame), MediaTestServer::kVideoHeight);

  listener->states.clear();
  view->pause();
  ASSERT_FALSE(listener->states.empty());
  EXPECT_EQ(listener->states.back(), "paused");
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(view->currentState(), OTVPlayerState::paused) << listener->text();

  listener->states.clear();
  view->play();
  ASSERT_TRUE(waitFor([&] { return view->currentState() == OTVPlayerState::playing; })) << listener->text();
  EXPECT_FALSE(listener->heard("ready")) << "ready is reported once per stream";
  EXPECT_EQ(listener->playTimes, 0);

  listener->states.clear();
  view->stop(false);
  EXPECT_EQ(listener->states, std::vector<std::string>{"stopped"});
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(listener->states, std::vector<std::string>{"stopped"}) << "nothing after the stop";
}

TEST_F(OTVDefaultPlayerViewPlaybackTest, EndOfAVodIsReportedAsPaused) {
  view->play(server->url(Resource::mp4));
  ASSERT_TRUE(waitFor([&] { return listener->heard("playing"); })) << listener->text();
  ASSERT_TRUE(
      waitFor([&] { return view->currentState() == OTVPlayerState::paused; }, MediaTestServer::kMp4Seconds + 10))
      << listener->text();
  EXPECT_EQ(listener->states.back(), "paused");
  EXPECT_FALSE(listener->heard("stopped"));
}

TEST_F(OTVDefaultPlayerViewPlaybackTest, ItemsThatCannotPlayAreOnlyLoggedAndNeverShowAPicture) {
  for (const Resource resource : {Resource::missingPlaylist, Resource::notMediaPlaylist, Resource::notMediaMp4}) {
    const std::string url = server->url(resource);
    SCOPED_TRACE(url);
    listener->states.clear();
    console.clear();
    view = std::make_shared<OTVDefaultPlayerView>(platform::ui::Rect(0, 0, 320, 180));
    view->setPlaybackDelegate(listener);
    view->play(url);
    const auto failed = [&] {
      return std::any_of(console.lines().begin(), console.lines().end(), [](const std::string& line) {
        return line.rfind("OTVDefaultPlayerView: playback failed: ", 0) == 0;
      });
    };
    ASSERT_TRUE(waitFor(failed)) << listener->text();
    RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_NE(view->currentState(), OTVPlayerState::playing) << listener->text();
    EXPECT_FALSE(listener->heard("stopped"));
    EXPECT_FALSE(pictureShown());
  }
}

}  // namespace
}  // namespace otvtest
