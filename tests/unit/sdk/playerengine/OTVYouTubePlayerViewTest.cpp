#include "Platform/Foundation/Json.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Log.h"
#include "Testing/Web/FakeWebView.h"
#include "support/PlayerPage.h"
#include "support/TestEnvironment.h"

namespace otvtest {
namespace {

using otv::OTVPlayerState;
using otv::OTVPlayerView;
using otv::OTVYouTubePlayerView;
using platform::runtime::LogCapture;
using platform::runtime::ManualRunLoop;
using platform::ui::Rect;
using platform::web::FakeWebView;
using platform::web::ScriptResult;
using S = OTVPlayerState;

// Keeps reported states and play-time seconds in separate lists.
class YouTubeRecordingListener final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(OTVPlayerView&, OTVPlayerState state) override { states.push_back(state); }
  void playerView(OTVPlayerView&, float seconds) override { times.push_back(seconds); }

  std::vector<OTVPlayerState> states;
  std::vector<float> times;
};

class OTVYouTubePlayerViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view->setFrame(Rect(0, 0, 320, 180));
    view->setPlaybackDelegate(listener);
  }

  std::shared_ptr<FakeWebView> web() const { return env.latestWebView(); }
  // Counts every web view created so far, so a load can be told from a cue by whether the count
  // grew.
  std::size_t made() const { return env.webViews().size(); }
  // Parses the player parameters of the newest web view, so a web view must already exist.
  platform::foundation::Json pageParams() const { return playerPageParams(*web()); }

  // The page reports `callback` (a "ytplayer" address without the scheme).
  void page(const std::string& callback) { web()->navigate("ytplayer://" + callback); }

  TestEnvironment env;
  ManualRunLoop* loop = &env.loop();
  std::shared_ptr<YouTubeRecordingListener> listener = std::make_shared<YouTubeRecordingListener>();
  // Shared by all the steps of a test, unlike the fresh views used in the id table.
  std::shared_ptr<OTVYouTubePlayerView> view = std::make_shared<OTVYouTubePlayerView>();
};

// The v item wins wherever it sits, is decoded, and ends at "&" or "#". Without v, the second
// piece of the query after splitting on "=" is used, so si=share123 gives share123 and
// list=L1&index=2 gives L1&index. An id of 1048576 characters passes through intact.
TEST_F(OTVYouTubePlayerViewTest, TheVideoIdIsTheQueryItemVWithTheSecondPieceAsFallback) {
  struct Case {
    std::string url;
    std::optional<std::string> id;
  };
  const std::vector<Case> cases = {
      {"https://www.youtube.com/watch?v=abc123", "abc123"},
      {"https://www.youtube.com/watch?v=abc123&t=42", "abc123"},
      {"https://www.youtube.com/watch?feature=share&v=abc123#t=5", "abc123"},
      {"https://www.youtube.com/watch?v=a%2Db", "a-b"},
      {"https://youtu.be/xyz?si=share123", "share123"},
      {"https://www.youtube.com/watch?list=L1&index=2", "L1&index"},
      {"https://www.youtube.com/embed/abc", std::nullopt},
      {"https://www.youtube.com/watch?v=", std::nullopt},
      // An empty "v" is no id: nothing is made up from what follows it.
      {"https://www.youtube.com/watch?v=&t=10", std::nullopt},
      {"https://www.youtube.com/watch?t=10&v=", std::nullopt},
      {"https://www.youtube.com/watch?v=#t=10", std::nullopt},
      {"https://www.youtube.com/watch?v&t=10", std::nullopt},
      // A "v" that does not decode is no id either, and no fallback.
      {"https://www.youtube.com/watch?v=%zz&t=10", std::nullopt},
      {"https://www.youtube.com/watch?t=10&v=ab%4", std::nullopt},
      {"https://www.youtube.com/watch?x=1&v=" + std::string(std::size_t(1) << 20, 'a') + "#t=1",
       std::string(std::size_t(1) << 20, 'a')},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 64));
    // A fresh view for each case, so no case can reuse a page left by an earlier one.
    auto fresh = std::make_shared<OTVYouTubePlayerView>();
    LogCapture log;
    const std::size_t before = made();
    fresh->play(c.url);
    // A found id makes one page that carries it and logs nothing. A missing id makes no page,
    // leaves no iframe player and logs one line.
    if (c.id) {
      ASSERT_EQ(made(), before + 1);
      EXPECT_EQ(pageParams()["videoId"], *c.id);
      EXPECT_TRUE(log.lines().empty());
    } else {
      EXPECT_EQ(made(), before);
      EXPECT_EQ(fresh->youTubeView(), nullptr);
      EXPECT_EQ(log.lines(), (std::vector<std::string>{"OTVYouTubePlayerView, play: no video id"}));
    }
  }
}

// Loading embeds an iframe player that fills the view's bounds, with the view as its delegate.
// Playback starts only when the page reports onReady; the view then asks for the duration, URL and
// embed code before calling playVideo.
TEST_F(OTVYouTubePlayerViewTest, TheFirstPlayLoadsWithTheFourPlayerVariablesAndTheReadyCallbackStarts) {
  view->play("https://www.youtube.com/watch?v=abc");
  ASSERT_NE(view->youTubeView(), nullptr);
  EXPECT_EQ(view->youTubeView()->superview(), view);
  EXPECT_EQ(view->youTubeView()->frame(), view->bounds());
  EXPECT_EQ(view->youTubeView()->delegate(), view);
  EXPECT_EQ(pageParams()["playerVars"],
            (platform::foundation::Json{{"playsinline", 1}, {"fs", 0}, {"controls", 0}, {"showinfo", 0}}));
  EXPECT_TRUE(web()->scripts().empty()) << "the view does not start the video itself";
  LogCapture log;
  page("onReady");
  EXPECT_EQ(listener->states, (std::vector<S>{S::ready}));
  EXPECT_EQ(web()->scripts(), (std::vector<std::string>{"player.getDuration();", "player.getVideoUrl();",
                                                        "player.getVideoEmbedCode();", "player.playVideo();"}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"ready"}));
}

// Once ready, a new URL is cued on the same page with no new web view or load: cueVideoById with
// start 0.0 and auto quality, then playVideo. The t=3 item does not become the start time.
TEST_F(OTVYouTubePlayerViewTest, APlayAfterReadyCuesTheNewVideoOnTheSamePage) {
  view->play("https://www.youtube.com/watch?v=abc");
  page("onReady");
  auto first = view->youTubeView();
  const std::size_t scriptsBefore = web()->scripts().size();
  view->play("https://www.youtube.com/watch?v=def&t=3");
  EXPECT_EQ(view->youTubeView(), first);
  EXPECT_EQ(made(), 1u);
  EXPECT_EQ(web()->loads().size(), 1u);
  ASSERT_EQ(web()->scripts().size(), scriptsBefore + 2);
  EXPECT_EQ(web()->scripts()[scriptsBefore], R"(player.cueVideoById("def", 0.0, "auto");)");
  EXPECT_EQ(web()->scripts()[scriptsBefore + 1], "player.playVideo();");
}

// Codes 1 and 5 map to playing, 2 to paused, 0 to stopped, and -1, 3 and 4 to unknown. Each one
// reaches the listener because ready came first and nothing before code 0 clears it.
TEST_F(OTVYouTubePlayerViewTest, IframeStatesMapToPlayerStates) {
  view->play("https://www.youtube.com/watch?v=abc");
  page("onReady");
  struct Case {
    std::string code;
    S reported;
  };
  const std::vector<Case> cases = {
      {"-1", S::unknown}, {"3", S::unknown}, {"1", S::playing}, {"2", S::paused},
      {"5", S::playing},  {"4", S::unknown}, {"0", S::stopped},
  };
  for (const auto& c : cases) {
    listener->states.clear();
    page("onStateChange?data=" + c.code);
    EXPECT_EQ(listener->states, (std::vector<S>{c.reported})) << c.code;
    EXPECT_EQ(view->currentState(), c.reported) << c.code;
  }
  // After the end the view is no longer ready: playing is held back, and the next play loads.
  listener->states.clear();
  page("onStateChange?data=1");
  EXPECT_TRUE(listener->states.empty());
  auto iframePlayer = view->youTubeView();
  view->play("https://www.youtube.com/watch?v=ghi");
  // The iframe player object is kept, but a new page is loaded because code 0 ended readiness.
  EXPECT_EQ(view->youTubeView(), iframePlayer);
  ASSERT_EQ(made(), 2u) << "a load makes a new page";
  EXPECT_EQ(pageParams()["videoId"], "ghi");
}

// onReady reports ready, code 3 unknown, code 1 playing, onPlayTime 1.5 goes to the time callback,
// and code 0 reports stopped. Only ready and play time write log lines, and the stop ends
// readiness.
TEST_F(OTVYouTubePlayerViewTest, WorkedExample) {
  LogCapture log;
  view->play("https://www.youtube.com/watch?v=abc");
  page("onReady");
  page("onStateChange?data=3");
  page("onStateChange?data=1");
  page("onPlayTime?data=1.5");
  page("onStateChange?data=0");
  EXPECT_EQ(listener->states, (std::vector<S>{S::ready, S::unknown, S::playing, S::stopped}));
  EXPECT_EQ(listener->times, (std::vector<float>{1.5f}));
  EXPECT_FALSE(view->isPlaybackReady());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"ready", "play time"}));
}

// pause reports paused even without a page, and also sends pauseVideo once a page exists. Calling
// play with no argument just sends playVideo.
TEST_F(OTVYouTubePlayerViewTest, PauseReportsPausedEvenWithoutAVideo) {
  view->pause();
  EXPECT_EQ(listener->states, (std::vector<S>{S::paused}));
  view->play("https://www.youtube.com/watch?v=abc");
  view->pause();
  EXPECT_EQ(web()->scripts().back(), "player.pauseVideo();");
  EXPECT_EQ(listener->states, (std::vector<S>{S::paused, S::paused}));
  view->play();
  EXPECT_EQ(web()->scripts().back(), "player.playVideo();");
}

// stop(false) sends stopVideo, removes the iframe player and reports stopped itself, and duration
// falls back to 0. A repeated stop(false) reports again with no video, while stop(true) reports
// nothing.
TEST_F(OTVYouTubePlayerViewTest, StopReportsStoppedOnceAndHearsNothingMoreFromThePage) {
  view->play("https://www.youtube.com/watch?v=abc");
  page("onReady");
  auto page = web();
  listener->states.clear();
  view->stop(false);
  EXPECT_EQ(page->scripts().back(), "player.stopVideo();");
  EXPECT_EQ(view->youTubeView(), nullptr);
  EXPECT_TRUE(view->subviews().empty());
  // A late event from the detached page must add no state.
  page->navigate("ytplayer://onStateChange?data=-1");
  EXPECT_EQ(listener->states, (std::vector<S>{S::stopped}));
  EXPECT_EQ(view->duration(), 0);

  view->stop(false);
  EXPECT_EQ(listener->states, (std::vector<S>{S::stopped, S::stopped})) << "also without a video";
  view->stop(true);
  EXPECT_EQ(listener->states.size(), 2u) << "a silent stop reports nothing";
  view->play("https://www.youtube.com/watch?v=abc");
  EXPECT_EQ(made(), 2u) << "a new iframe player after a stop";
}

// Duration is 0 before any page. After onReady, the getDuration result is read once the loop runs,
// which gives 30.25. onError is logged as "error" and changes no state; quality changes are
// neither logged nor reported.
TEST_F(OTVYouTubePlayerViewTest, DurationComesFromThePageAndErrorsAreOnlyLogged) {
  EXPECT_EQ(view->duration(), 0);
  view->play("https://www.youtube.com/watch?v=abc");
  web()->setScriptResult("player.getDuration();", ScriptResult{"30.25", std::nullopt});
  page("onReady");
  // The script result arrives asynchronously, so the loop must run before the duration is read.
  loop->runPending();
  EXPECT_EQ(view->duration(), 30.25);
  listener->states.clear();
  LogCapture log;
  page("onError?data=150");
  page("onPlaybackQualityChange?data=hd720");
  EXPECT_TRUE(listener->states.empty());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error"}));
}

// The page background and the iframe player's second subview, a loading view, are both black.
// onReady removes that loading view and leaves one subview.
TEST_F(OTVYouTubePlayerViewTest, TheIframePlayerGetsABlackPageAndABlackLoadingView) {
  view->play("https://www.youtube.com/watch?v=abc");
  EXPECT_EQ(web()->backgroundColor(), platform::ui::Color::black());
  ASSERT_EQ(view->youTubeView()->subviews().size(), 2u);
  EXPECT_EQ(view->youTubeView()->subviews()[1]->backgroundColor(), platform::ui::Color::black());
  page("onReady");
  EXPECT_EQ(view->youTubeView()->subviews().size(), 1u);
}

}  // namespace
}  // namespace otvtest
