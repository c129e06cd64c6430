#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Render/Renderer.h"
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

constexpr double kPlayTimeout = 15;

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
        nlohmann::json{{"playsinline", 1}, {"fs", 0}, {"controls", 0}, {"showinfo", 0}});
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

TEST_F(YTPlayerViewPlaysTest, OtherHostsGoToTheSystemAndNeverLoadInside) {
  ASSERT_NO_FATAL_FAILURE(playClip());
  const std::string other = "http://other.invalid/page";
  player->webView()->evaluateJavaScript(
      "var f = document.createElement('iframe'); f.src = 'https://example.invalid/ad'; document.body.appendChild(f);"
      " setTimeout(function () { location.href = '" +
          other + "'; }, 0);",
      nullptr);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return opener->opened().size() >= 2; }, kPlayTimeout));
  EXPECT_EQ(opener->opened()[0].toString(), "https://example.invalid/ad");
  EXPECT_EQ(opener->opened()[1].toString(), other);
  // The player page is still there and still answers.
  delegate->heard.clear();
  player->pauseVideo();
  EXPECT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
}

// The script's own site and very long addresses, from an inner frame and from the main frame's
// script: each is decided (handed to the system), none loads inside, and the page keeps playing.
TEST_F(YTPlayerViewPlaysTest, TheScriptsSiteAndLongAddressesGoToTheSystemFromEitherFrame) {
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
  for (const auto& [script, opened] : steps) {
    const std::size_t before = opener->opened().size();
    player->webView()->evaluateJavaScript(script, nullptr);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return opener->opened().size() > before; }, kPlayTimeout))
        << opened.substr(0, 64);
    EXPECT_EQ(opener->opened().back().toString(), opened);
  }
  delegate->heard.clear();
  player->pauseVideo();
  EXPECT_TRUE(waitFor("state paused")) << ::testing::PrintToString(delegate->heard);
  EXPECT_EQ(opener->opened().size(), steps.size());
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
