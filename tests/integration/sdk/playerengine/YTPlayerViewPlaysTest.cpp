#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Web/MainFrameChannel.h"
#include "Platform/Web/WebView.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"
#include "Testing/Foundation/RecordingUrlOpener.h"
#include "support/RecordingYTPlayerDelegate.h"
#include "support/VideoSiteStandIn.h"
#include "support/XvfbTestEnvironment.h"

namespace otvtest {
namespace {

using otv::YTPlaybackQuality;
using otv::YTPlayerError;
using otv::YTPlayerState;
using otv::YTPlayerView;
using platform::foundation::RecordingUrlOpener;
using platform::foundation::UrlOpener;
using platform::render::Renderer;
using platform::runtime::RunLoop;
using platform::ui::Color;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::View;

// Bounds every wait for the page's events. On a busy machine (a load of 50 on 8 cores) the page
// took more than 15 s to become ready.
constexpr double kPlayTimeout = 40;

::testing::Environment* const xvfb = ::testing::AddGlobalTestEnvironment(new XvfbTestEnvironment);

class YTPlayerViewPlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(site.problem(), "");
    YTPlayerView::setIframeApiUrl(site.iframeApiUrl());
    root->addSubview(player);
    player->setDelegate(delegate);
  }
  void TearDown() override { YTPlayerView::setIframeApiUrl(std::nullopt); }

  bool waitFor(const std::string& event) {
    return RunLoop::main().runUntil([&] { return delegate->hasHeard(event); }, kPlayTimeout);
  }

  // Loads the clip with the player variables the SDK's YouTube view uses and waits until it plays.
  void playClip() {
    auto vars = platform::foundation::JsonAccess::value(
        platform::foundation::Json{{"playsinline", 1}, {"fs", 0}, {"controls", 0}, {"showinfo", 0}});
    ASSERT_TRUE(player->load(VideoSiteStandIn::kVideoId, vars));
    ASSERT_TRUE(waitFor("ready")) << ::testing::PrintToString(delegate->heard);
    player->playVideo();
    ASSERT_TRUE(waitFor("state playing")) << ::testing::PrintToString(delegate->heard);
  }

  VideoSiteStandIn site;
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  platform::runtime::ScopedService<UrlOpener> openerGuard{UrlOpener::service(), opener};
  std::shared_ptr<View> root = std::make_shared<View>(Rect(0, 0, 640, 360));
  std::shared_ptr<YTPlayerView> player = std::make_shared<YTPlayerView>(Rect(0, 0, 640, 360));
  std::shared_ptr<RecordingYTPlayerDelegate> delegate = std::make_shared<RecordingYTPlayerDelegate>();
};

TEST_F(YTPlayerViewPlaysTest, ThePagePlaysTheVideoAndReportsThroughCallbacks) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  EXPECT_EQ(delegate->heard.front(), "ready");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->playTimes.size() >= 2; }, kPlayTimeout));
  EXPECT_GT(delegate->playTimes.back(), 0);
  EXPECT_TRUE(delegate->hasHeard("quality medium"));
  EXPECT_NEAR(player->duration(), VideoSiteStandIn::kVideoSeconds, 0.2);
  ASSERT_TRUE(player->videoUrl().has_value());
  EXPECT_EQ(player->videoUrl()->toString(), site.origin() + "/watch?v=clip");

  // A command reaches the page's player, and its new state comes back.
  player->pauseVideo();
  ASSERT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
  delegate->heard.clear();
  player->playVideo();
  ASSERT_TRUE(waitFor("state playing")) << ::testing::PrintToString(delegate->heard);
  EXPECT_TRUE(opener->opened().empty());
}

TEST_F(YTPlayerViewPlaysTest, ARenderedPictureShowsTheVideoWithOverlaysAbove) {
  auto overlay = std::make_shared<View>(Rect(0, 0, 64, 36));
  overlay->setBackgroundColor(Color(1, 0, 0, 1));
  root->addSubview(overlay);
  ASSERT_NO_FATAL_FAILURE(playClip());
  // Wait for a picture taken while the clip plays (not the black page before its first frame).
  std::optional<platform::ui::Image> image;
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] {
        image = Renderer::render(*root, 640, 360);
        return image && VideoSiteStandIn::isClipBackground(*image->pixelAt(600, 340));
      },
      kPlayTimeout));
  int blue = 0;
  for (int y = 40; y < 360; y += 20) {
    for (int x = 70; x < 640; x += 20) blue += VideoSiteStandIn::isClipBackground(*image->pixelAt(x, y)) ? 1 : 0;
  }
  EXPECT_GT(blue, 300) << "most of the picture is the clip's background";
  EXPECT_EQ(*image->pixelAt(10, 10), (Pixel{255, 0, 0, 255})) << "the overlay is drawn above the page";
}

// The number of console lines that tell of outside pages refused since `log` began.
long refusedOpenLines(const platform::runtime::LogCapture& log) {
  return std::count(log.lines().begin(), log.lines().end(),
                    std::string("YTPlayerView: refused to open a page the player's page went to without the user"));
}

// Pages of other hosts that the page's scripts go to by themselves, from an inner frame or the
// main frame, again and again: none opens in the system or loads inside, one console line tells
// of the burst, and the player still answers.
TEST_F(YTPlayerViewPlaysTest, OtherHostsAScriptGoesToAreRefusedAndNeverLoadInside) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  platform::runtime::LogCapture log;
  player->webView()->evaluateJavaScript(
      "var f = document.createElement('iframe'); f.src = 'https://example.invalid/ad'; document.body.appendChild(f);"
      " var sent = 0; (function next() { location.href = 'http://other.invalid/page' + sent;"
      " if (++sent < 40) setTimeout(next, 50); })();",
      nullptr);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return refusedOpenLines(log) > 0; }, kPlayTimeout));
  RunLoop::main().runUntil([] { return false; }, 2.5);
  EXPECT_EQ(refusedOpenLines(log), 1);
  EXPECT_TRUE(opener->opened().empty());
  delegate->heard.clear();
  player->pauseVideo();
  EXPECT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
}

// The iframe API floods the page's callbacks, 200 state changes every 4 ms for three seconds: the
// page keeps only the latest few of them, and the next command's state event comes at once.
TEST_F(YTPlayerViewPlaysTest, AFloodOfCallbacksLeavesThePlayerHeard) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  player->webView()->evaluateJavaScript(
      "var floodEnd = performance.now() + 3000; (function flood() {"
      " for (var i = 0; i < 200; ++i) onStateChange({ data: 3 });"
      " if (performance.now() < floodEnd) setTimeout(flood, 4); })(); 0",
      nullptr);
  RunLoop::main().runUntil([] { return false; }, 3.5);
  std::optional<std::string> pending;
  player->webView()->evaluateJavaScript("String(pendingEvents.length)", [&](const platform::web::ScriptResult& result) {
    pending = result.value.value_or("none");
  });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return pending.has_value(); }, kPlayTimeout));
  EXPECT_LE(std::stoi(*pending), 28) << "events waiting in the page";
  delegate->heard.clear();
  const double asked = RunLoop::main().now();
  player->pauseVideo();
  ASSERT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
  std::printf("the paused state came %.2f s after the command\n", RunLoop::main().now() - asked);
}

// While the page's own script floods the navigation function past the budget, the player's ready
// event cannot go; the page keeps it and it arrives once the flood ends.
TEST_F(YTPlayerViewPlaysTest, AnEventRefusedInAFloodArrivesAfterIt) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  delegate->heard.clear();
  player->webView()->evaluateJavaScript(
      "var floodEnd = performance.now() + 2000; (function flood() {"
      " for (var i = 0; i < 100; ++i) mainFrameNavigate('ytplayer://onPlaybackQualityChange?data=small');"
      " if (performance.now() < floodEnd) setTimeout(flood, 10); })();"
      " setTimeout(function () { onReady({}); }, 500); 0",
      nullptr);
  EXPECT_TRUE(waitFor("ready")) << delegate->heard.size() << " heard";
}

// The script's own site and very long addresses, from an inner frame and from the main frame's
// script: each is decided (refused, as no user asked for it), none loads inside or opens in the
// system, and the page keeps playing.
TEST_F(YTPlayerViewPlaysTest, TheScriptsSiteAndLongAddressesAreRefusedFromEitherFrame) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  const std::string watch = site.origin() + "/watch?v=" + VideoSiteStandIn::kVideoId;
  const std::string embed = site.origin() + "/embed/" + VideoSiteStandIn::kVideoId;
  // An inner frame's address of 1 MiB; the main frame's script sends one just under the cap of
  // what its navigation function posts.
  const std::string longPrefix = "https://tpc.googlesyndication.com/sodar/";
  const std::size_t mainFrameLength = platform::web::MainFrameChannel::kMaxMessageBytes - 1024;
  const auto longAddress = [&](std::size_t length, const std::string& end) {
    return std::pair(longPrefix + std::string(length, 'a') + end,
                     "'" + longPrefix + "' + 'a'.repeat(" + std::to_string(length) + ") + '" + end + "'");
  };
  const auto [longPage, makeLongPage] = longAddress(std::size_t(1) << 20, "1");
  const auto [longAddressSent, makeLongAddress] = longAddress(mainFrameLength, "2");
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"var f = document.createElement('iframe'); f.src = " + makeLongPage + "; document.body.appendChild(f);",
       longPage},
      {"var g = document.createElement('iframe'); g.src = '" + embed + "'; document.body.appendChild(g);", embed},
      {"window.mainFrameNavigate('" + watch + "');", watch},
      {"window.mainFrameNavigate(" + makeLongAddress + ");", longAddressSent},
  };
  platform::runtime::LogCapture log;
  for (const auto& [script, refused] : steps) {
    player->webView()->evaluateJavaScript(script, nullptr);
    RunLoop::main().runUntil([] { return false; }, 0.3);
  }
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return refusedOpenLines(log) > 0; }, kPlayTimeout));
  RunLoop::main().runUntil([] { return false; }, 1);
  EXPECT_EQ(refusedOpenLines(log), 1) << "one burst";
  EXPECT_TRUE(opener->opened().empty()) << "none was the user's";
  delegate->heard.clear();
  player->pauseVideo();
  EXPECT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
}

// The web engine takes the scripts the view runs for a person's acts and hands that on to the
// timers they set, for as long as those run. A page whose command sets a timer that holds the
// page past eleven seconds after the view's last script and then goes to an outside page still
// opens nothing: the view takes no input, so no navigation of its page is the user's, however
// long ago a script ran. One console line tells of it.
TEST_F(YTPlayerViewPlaysTest, APageGoingOutFromATimerOfACommandLongAfterItOpensNothing) {
  ASSERT_TRUE(player->load(VideoSiteStandIn::kVideoId));
  ASSERT_TRUE(waitFor("ready")) << ::testing::PrintToString(delegate->heard);
  // The view asks the page for its facts once it is ready: the last of its scripts before the
  // command.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->videoEmbedCode().has_value(); }, kPlayTimeout));
  platform::runtime::LogCapture log;
  player->webView()->evaluateJavaScript(
      "player.playVideo = function () { var asked = performance.now(); setTimeout(function () {"
      " while (performance.now() < asked + 11500) {} location.href = 'http://other.invalid/late'; }, 0); }; 0",
      nullptr);
  player->playVideo();
  // The page goes out once, 11.5 s after the command reached it.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return refusedOpenLines(log) > 0 || !opener->opened().empty(); },
                                       11.5 + kPlayTimeout));
  EXPECT_TRUE(opener->opened().empty()) << opener->opened().front().toString();
  EXPECT_EQ(refusedOpenLines(log), 1);
}

TEST_F(YTPlayerViewPlaysTest, AnApiThatCannotLoadOnlyTakesTheLoadingViewAway) {
  YTPlayerView::setIframeApiUrl(site.origin() + "/missing_api");
  auto loading = std::make_shared<View>();
  delegate->loadingView = loading;
  ASSERT_TRUE(player->load(VideoSiteStandIn::kVideoId));
  EXPECT_EQ(loading->superview(), player);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return loading->superview() == nullptr; }, kPlayTimeout));
  EXPECT_TRUE(delegate->heard.empty());
}

class StateListener final : public otv::OTVPlayerViewPlayback {
 public:
  void playerView(otv::OTVPlayerView&, otv::OTVPlayerState state) override { states.push_back(state); }
  void playerView(otv::OTVPlayerView&, float seconds) override { times.push_back(seconds); }

  std::vector<otv::OTVPlayerState> states;
  std::vector<float> times;
};

TEST_F(YTPlayerViewPlaysTest, TheYouTubePlayerViewPlaysAWatchUrlAndStopsOnce) {
  using S = otv::OTVPlayerState;
  auto view = std::make_shared<otv::OTVYouTubePlayerView>();
  view->setFrame(root->bounds());
  root->addSubview(view);
  auto listener = std::make_shared<StateListener>();
  view->setPlaybackDelegate(listener);
  view->play(site.origin() + "/watch?v=" + VideoSiteStandIn::kVideoId + "&t=1");
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] { return std::count(listener->states.begin(), listener->states.end(), S::playing) > 0; }, kPlayTimeout));
  EXPECT_EQ(listener->states.front(), S::ready);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !listener->times.empty(); }, kPlayTimeout));
  EXPECT_NEAR(view->duration(), VideoSiteStandIn::kVideoSeconds, 0.2);
  view->pause();
  EXPECT_EQ(listener->states.back(), S::paused);
  listener->states.clear();
  view->stop(false);
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(listener->states, (std::vector<S>{S::stopped}));
}

}  // namespace
}  // namespace otvtest
