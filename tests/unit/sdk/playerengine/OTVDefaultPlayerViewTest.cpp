#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "PlayerEngineFixture.h"

namespace otvtest {
namespace {

using otv::OTVDefaultPlayerView;
using Strings = std::vector<std::string>;

constexpr const char* kStreamUrl = "http://127.0.0.1:9/live/index.m3u8";

class OTVDefaultPlayerViewTest : public PlayerEngineFixture {
 protected:
  std::shared_ptr<OTVDefaultPlayerView> makeView() {
    auto view = std::make_shared<OTVDefaultPlayerView>();
    view->setPlaybackDelegate(listener);
    return view;
  }

  // Steps a test script gives the fake player or the view: "rate <r>", "keep 1" / "keep 0",
  // "pause", "play".
  void run(OTVDefaultPlayerView& view, platform::media::FakeMediaPlayer& player, const Strings& steps) {
    for (const auto& step : steps) {
      std::istringstream words(step);
      std::string verb;
      words >> verb;
      if (verb == "rate") {
        float rate = 0;
        words >> rate;
        player.setRate(rate);
      } else if (verb == "keep") {
        int keep = 0;
        words >> keep;
        player.setLikelyToKeepUp(keep != 0);
      } else if (verb == "pause") {
        view.pause();
      } else if (verb == "play") {
        view.play();
      } else {
        FAIL() << "unknown step " << step;
      }
    }
  }

  std::shared_ptr<RecordingPlayback> listener = std::make_shared<RecordingPlayback>();
};

TEST_F(OTVDefaultPlayerViewTest, ObservedRateAndLikelyToKeepUpBecomeStates) {
  struct Case {
    const char* name;
    Strings steps;
    Strings heard;  // after the new item (buffering) and the play (ready, playing)
  };
  const Case cases[] = {
      {"likely while playing reports nothing, rate 0 is paused", {"keep 1", "rate 0"}, {"paused"}},
      {"rates other than 0 and 1 are unknown", {"rate 0.5", "rate 2", "rate -1"}, {"unknown", "unknown", "unknown"}},
      {"a later rate 1 is playing only", {"rate 0", "rate 1"}, {"paused", "playing"}},
      {"likely while playing reports nothing", {"keep 1"}, {}},
      {"unlikely while playing is buffering", {"keep 1", "keep 0"}, {"buffering"}},
      {"likely while buffering is playing", {"keep 1", "keep 0", "keep 1"}, {"buffering", "playing"}},
      {"likely while unknown is playing", {"rate 1.5", "keep 1"}, {"unknown", "playing"}},
      {"pause reports paused besides the rate falling; the flag then reports nothing",
       {"pause", "keep 1", "keep 0"}, {"paused", "paused"}},
      {"play resumes through the rate", {"pause", "play"}, {"paused", "paused", "playing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    listener->states.clear();
    const auto view = makeView();
    view->play(kStreamUrl);
    EXPECT_EQ(listener->states, (Strings{"buffering", "ready", "playing"}));
    listener->states.clear();
    ASSERT_NO_FATAL_FAILURE(run(*view, player(), c.steps));
    EXPECT_EQ(listener->states, c.heard);
  }
}

TEST_F(OTVDefaultPlayerViewTest, PlayingAUrlRegistersOnceThenReplacesTheItemAndPlays) {
  const auto view = makeView();
  view->play(kStreamUrl);
  view->play("http://127.0.0.1:9/other.m3u8");  // a second play never registers twice
  EXPECT_EQ(player().calls(),
            (Strings{std::string("item ") + kStreamUrl, "play", "item http://127.0.0.1:9/other.m3u8", "play"}));
  listener->states.clear();
  player().setRate(0);
  EXPECT_EQ(listener->states, Strings{"paused"});
}

// Text that is no absolute URL never reaches the player, and the listener hears of it as of a
// stream the player refused; neither the report nor the console line repeats the text.
TEST_F(OTVDefaultPlayerViewTest, TextThatIsNoAbsoluteUrlPlaysNothingAndIsReportedAsRefused) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"", "not absolute"},
      {"/live/index.m3u8", "not absolute"},
      {"not a url", "not a URL"},
      {"http://media.test/live\n/index.m3u8", "not a URL"},
      {"http://media.test/live/index.m3u8\r\nX-Forged: 1", "not a URL"},
      {"http://host/a b.m3u8", "not a URL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    listener->states.clear();
    console.clear();
    const auto view = makeView();
    view->play(c.text);
    EXPECT_TRUE(player().calls().empty());
    EXPECT_EQ(listener->states, Strings{"failed: refused a stream address: " + c.reason});
    EXPECT_EQ(console.lines(), Strings{"OTVDefaultPlayerView: playback failed: refused a stream address: " + c.reason});
    listener->states.clear();
    player().setRate(1);  // not observed
    EXPECT_TRUE(listener->states.empty());
    EXPECT_EQ(view->currentState(), otv::OTVPlayerState::unknown);
  }
}

TEST_F(OTVDefaultPlayerViewTest, LoudStopIsHeardAsStoppedAloneAndLetsGo) {
  const auto view = makeView();
  const auto layer = view->playerLayer();
  const auto fake = env.latestMediaPlayer();  // the view lets go of it when stopped
  view->play(kStreamUrl);
  fake->setRate(1);
  listener->states.clear();

  view->stop(false);
  EXPECT_EQ(listener->states, Strings{"stopped"});
  EXPECT_FALSE(view->isPlaybackReady());
  EXPECT_EQ(fake->calls().back(), "pause");
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_EQ(view->playerLayer(), nullptr);
  EXPECT_EQ(layer->superview(), nullptr);

  // No observation outlives the stop, and a stopped view does nothing more.
  listener->states.clear();
  fake->setRate(1);
  fake->setLikelyToKeepUp(true);
  const std::size_t calls = fake->calls().size();
  view->play(kStreamUrl);
  view->play();
  view->pause();
  view->stop(false);
  EXPECT_TRUE(listener->states.empty());
  EXPECT_EQ(fake->calls().size(), calls);
}

TEST_F(OTVDefaultPlayerViewTest, SilentStopReportsNothing) {
  const auto view = makeView();
  view->play(kStreamUrl);
  player().setRate(1);
  listener->states.clear();
  view->stop(true);
  EXPECT_TRUE(listener->states.empty());
  EXPECT_EQ(view->player(), nullptr);
  EXPECT_TRUE(view->subviews().empty());
}

TEST_F(OTVDefaultPlayerViewTest, StopOfAViewThatNeverPlayedRemovesItsLayerOnly) {
  const auto view = makeView();
  ASSERT_EQ(view->subviews().size(), 1u);
  view->stop(false);  // never observed: nothing to remove, nothing fails
  EXPECT_EQ(listener->states, Strings{"stopped"});
  EXPECT_TRUE(view->subviews().empty());
  EXPECT_EQ(view->duration(), 0);
}

TEST_F(OTVDefaultPlayerViewTest, ListenerMayStopAndDropTheViewWhileHearingThePlayer) {
  class StoppingListener final : public otv::OTVPlayerViewPlayback {
   public:
    void playerView(otv::OTVPlayerView& view, otv::OTVPlayerState state) override {
      heard.emplace_back(otv::caseName(state));
      if (state == otv::OTVPlayerState::ready) {
        held.reset();
        view.stop(false);
      }
    }
    void playerView(otv::OTVPlayerView&, float) override {}
    std::shared_ptr<otv::OTVPlayerView> held;
    Strings heard;
  };
  const auto stopping = std::make_shared<StoppingListener>();
  std::weak_ptr<OTVDefaultPlayerView> weakView;
  {
    auto view = std::make_shared<OTVDefaultPlayerView>();
    view->setPlaybackDelegate(stopping);
    stopping->held = view;
    weakView = view;
    view->play(kStreamUrl);
  }
  std::weak_ptr<platform::media::FakeMediaPlayer> weakPlayer = env.mediaPlayers().back();
  weakPlayer.lock()->setRate(1);
  // The stop inside the first report ends the readiness, so the held-back "playing" never arrives.
  EXPECT_EQ(stopping->heard, (Strings{"buffering", "ready", "stopped"}));
  EXPECT_TRUE(weakView.expired());
  loop->runPending();
  EXPECT_TRUE(weakPlayer.expired());
}

TEST_F(OTVDefaultPlayerViewTest, VideoLayerShowsThePlayersPictureAtTheViewsBounds) {
  const auto view = makeView();
  const std::uint8_t pixels[16] = {};
  ASSERT_TRUE(player().videoSink()->pushFrame(2, 2, 8, pixels));
  EXPECT_NE(view->playerLayer()->frameSurface(), nullptr) << "the player's pictures reach the layer";
  view->setFrame(platform::ui::Rect(0, 0, 320, 180));
  view->layoutIfNeeded();
  EXPECT_EQ(view->playerLayer()->frame(), platform::ui::Rect(0, 0, 320, 180));
  view->setFrame(platform::ui::Rect(10, 10, 640, 360));
  view->layoutIfNeeded();
  EXPECT_EQ(view->playerLayer()->frame(), platform::ui::Rect(0, 0, 640, 360));
}

TEST_F(OTVDefaultPlayerViewTest, FailedItemWritesOneLineAndIsReportedBeforeTheRateFalls) {
  const auto view = makeView();
  view->play(kStreamUrl);
  player().setRate(1);
  listener->states.clear();
  player().failCurrentItem("Not Found (404)");
  EXPECT_EQ(listener->states, (Strings{"failed: Not Found (404)", "paused"}));
  EXPECT_TRUE(console.contains("OTVDefaultPlayerView: playback failed: Not Found (404)"));

  // A new item clears the failure without a report.
  listener->states.clear();
  view->play(kStreamUrl);
  EXPECT_EQ(listener->states, Strings{"playing"});
}

TEST_F(OTVDefaultPlayerViewTest, EachStreamsFirstShownPictureIsToldOnTheNextTurn) {
  const auto view = makeView();
  view->play(kStreamUrl);
  const auto fake = env.latestMediaPlayer();
  const auto sink = fake->videoSink();
  ASSERT_NE(sink, nullptr);
  const std::uint8_t pixels[16] = {};
  listener->states.clear();

  // A refused frame is no picture; a shown one is told once, after the delivery, and the layer has it.
  EXPECT_FALSE(sink->pushFrame(0, 0, 0, pixels));
  EXPECT_TRUE(sink->pushFrame(2, 2, 8, pixels));
  EXPECT_TRUE(listener->states.empty()) << "not from inside the delivery";
  env.loop().runPending();
  EXPECT_EQ(listener->states, Strings{"first picture"});
  EXPECT_NE(view->playerLayer()->frameSurface(), nullptr);
  EXPECT_TRUE(sink->showFrame({.width = 2, .height = 2, .stride = 8, .bgrx = pixels, .owner = nullptr}));
  env.loop().runPending();
  EXPECT_EQ(listener->states, Strings{"first picture"});

  // A first picture told late for a stream that another replaced meanwhile is dropped; the new
  // stream's own is told.
  view->play(kStreamUrl);
  sink->pushFrame(2, 2, 8, pixels);
  view->play(kStreamUrl);
  env.loop().runPending();
  EXPECT_EQ(std::count(listener->states.begin(), listener->states.end(), "first picture"), 1);
  listener->states.clear();
  sink->pushFrame(2, 2, 8, pixels);
  env.loop().runPending();
  EXPECT_EQ(listener->states, Strings{"first picture"});

  // A stopped view tells none.
  view->play(kStreamUrl);
  sink->pushFrame(2, 2, 8, pixels);
  view->stop(true);
  listener->states.clear();
  env.loop().runPending();
  EXPECT_TRUE(listener->states.empty());
}

TEST_F(OTVDefaultPlayerViewTest, ObservationsEndWithTheView) {
  std::shared_ptr<platform::media::FakeMediaPlayer> fake;
  {
    const auto view = makeView();
    view->play(kStreamUrl);
    fake = env.latestMediaPlayer();
  }
  fake->setRate(0);
  fake->setLikelyToKeepUp(true);
  EXPECT_EQ(listener->states, (Strings{"buffering", "ready", "playing"}));
}

}  // namespace
}  // namespace otvtest
