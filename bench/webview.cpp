#include <benchmark/benchmark.h>
#include <glib.h>
#include <time.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "support/PrivateXvfb.h"
#include "support/VideoSiteStandIn.h"

// Page pixels reaching rendered pictures: the iframe player plays the stand-in's 640x360 clip
// (looping) in a 640x360 view under an overlay; a host-like loop renders the tree whenever the
// web view has a new page picture. Two windows of 4 s while it plays: first with the web view
// hidden (no pictures taken: what hosting the playing page costs the main loop anyway), then
// shown. Figures:
//   pictures_per_s        new page pictures that reached a rendered picture, per second (ours);
//   page_frames_per_s     frames the page's video itself presented meanwhile (the peer: what there
//                         was to show);
//   loop_ms_per_picture   main-loop time the pictures added, per picture: the main thread's CPU
//                         time (the host's rendering excluded) shown minus hidden, over the
//                         pictures;
//   busy_ms_per_s_hidden / busy_ms_per_s_shown  the two CPU rates themselves;
//   render_ms_per_picture the host's own drawing of each picture (CPU time).
// The page's frames are the clip's 30 per second times the seconds the page played.
namespace {

using platform::runtime::RunLoop;
using platform::ui::Rect;
using platform::ui::View;

constexpr double kWindowSeconds = 4;

// CPU time of the calling thread (the main loop's), in microseconds: on a loaded machine the
// wall time a task takes also counts the time other processes ran.
gint64 threadMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return gint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

class QuietDelegate : public otv::YTPlayerViewDelegate {
 public:
  void playerViewDidBecomeReady(otv::YTPlayerView&) override { ready = true; }
  void playerView(otv::YTPlayerView&, otv::YTPlayerError) override {}
  void playerView(otv::YTPlayerView&, float) override {}
  platform::ui::Color playerViewPreferredWebViewBackgroundColor(otv::YTPlayerView&) override {
    return platform::ui::Color::black();
  }
  std::shared_ptr<View> playerViewPreferredInitialLoading(otv::YTPlayerView&) override { return nullptr; }
  void playerView(otv::YTPlayerView&, otv::YTPlaybackQuality) override {}
  void playerView(otv::YTPlayerView&, otv::YTPlayerState state) override {
    playing = state == otv::YTPlayerState::playing;
  }

  bool ready = false;
  bool playing = false;
};

std::optional<double> pageNumber(otv::YTPlayerView& player, const std::string& script) {
  std::optional<std::string> text;
  bool done = false;
  player.webView()->evaluateJavaScript(script, [&](const platform::web::ScriptResult& result) {
    text = result.value;
    done = true;
  });
  RunLoop::main().runUntil([&] { return done; }, 5);
  if (!text) return std::nullopt;
  return g_ascii_strtod(text->c_str(), nullptr);
}

void BM_PagePicturesWhilePlaying(benchmark::State& state) {
  otvtest::PrivateXvfb display;
  if (auto problem = display.start()) return state.SkipWithError(problem->c_str());
  otvtest::VideoSiteStandIn site;
  if (!site.problem().empty()) return state.SkipWithError(site.problem().c_str());
  otv::YTPlayerView::setIframeApiUrl(site.iframeApiUrl());

  auto root = std::make_shared<View>(Rect(0, 0, 640, 360));
  auto player = std::make_shared<otv::YTPlayerView>(root->bounds());
  auto overlay = std::make_shared<View>(Rect(20, 20, 200, 60));
  overlay->setBackgroundColor(platform::ui::Color(1, 1, 1, 0.8));
  root->addSubview(player);
  root->addSubview(overlay);
  auto delegate = std::make_shared<QuietDelegate>();
  player->setDelegate(delegate);
  player->load(otvtest::VideoSiteStandIn::kVideoId);
  if (!RunLoop::main().runUntil([&] { return delegate->ready; }, 15)) return state.SkipWithError("never ready");
  player->webView()->evaluateJavaScript("player.video.loop = true;", nullptr);
  player->playVideo();
  if (!RunLoop::main().runUntil([&] { return delegate->playing; }, 15)) return state.SkipWithError("never played");
  RunLoop::main().runUntil([] { return false; }, 1);  // past the start

  // The page adds up the seconds its video plays (across loops).
  player->webView()->evaluateJavaScript(
      "window.playedSeconds = 0; var lastTime = player.video.currentTime;"
      " player.video.addEventListener('timeupdate', function () { var t = player.video.currentTime;"
      " playedSeconds += t >= lastTime ? t - lastTime : t; lastTime = t; });",
      nullptr);
  for (auto _ : state) {
    std::optional<platform::ui::Image> shown;
    int pictures = 0;
    gint64 renderingMicroseconds = 0;
    // The host's side: draw again whenever the page has a new picture.
    auto timer = RunLoop::main().schedule(0.005, true, [&] {
      const auto& picture = player->webView()->pagePicture();
      if (!picture || picture == shown) return;
      const gint64 renderStart = threadMicroseconds();
      auto image = platform::render::Renderer::render(*root, 640, 360);
      benchmark::DoNotOptimize(image);
      renderingMicroseconds += threadMicroseconds() - renderStart;
      shown = picture;
      ++pictures;
    });
    // Busy milliseconds per second of the main loop over one window.
    auto busyWindow = [&] {
      renderingMicroseconds = 0;
      const gint64 start = g_get_monotonic_time();
      const gint64 cpuStart = threadMicroseconds();
      RunLoop::main().runUntil([] { return false; }, kWindowSeconds);
      const double cpu = double(threadMicroseconds() - cpuStart - renderingMicroseconds);
      const double elapsed = (g_get_monotonic_time() - start) / 1e6;
      return std::make_pair(cpu / 1e3 / elapsed, elapsed);
    };
    player->webView()->setHidden(true);
    const auto [busyHidden, hiddenSeconds] = busyWindow();
    player->webView()->setHidden(false);
    pictures = 0;
    const double playedBefore = pageNumber(*player, "playedSeconds").value_or(0);
    const auto [busyShown, shownSeconds] = busyWindow();
    timer.cancel();
    const double frames = 30 * (pageNumber(*player, "playedSeconds").value_or(0) - playedBefore);
    state.counters["pictures_per_s"] = pictures / shownSeconds;
    state.counters["page_frames_per_s"] = frames / shownSeconds;
    state.counters["loop_ms_per_picture"] = pictures > 0 ? (busyShown - busyHidden) * shownSeconds / pictures : 0;
    state.counters["busy_ms_per_s_hidden"] = busyHidden;
    state.counters["busy_ms_per_s_shown"] = busyShown;
    state.counters["render_ms_per_picture"] = pictures > 0 ? renderingMicroseconds / 1e3 / pictures : 0;
    (void)hiddenSeconds;
  }
  otv::YTPlayerView::setIframeApiUrl(std::nullopt);
}

BENCHMARK(BM_PagePicturesWhilePlaying)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
