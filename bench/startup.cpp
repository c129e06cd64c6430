#include <benchmark/benchmark.h>
#include <glib.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BarePlaybin3.h"
#include "Median.h"
#include "Platform/Render/Renderer.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Services/PlayerEngine/OTVPlayerEngine.h"
#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "support/MediaTestServer.h"
#include "support/PeerProcess.h"

// Start-up and memory of the player engine beside a bare playbin3, on the tests' HLS fixture
// (640x360 H.264 + AAC, 2 s segments) served on 127.0.0.1.
//
// Each run is a child process of this program, so that its memory is its own. The engine child
// calls the engine's channel play on a 640x360 container and stops the clock once a video frame
// has reached the container and the container has been drawn (as a host draws it). The playbin3
// child is a minimal GStreamer program: playbin3 with an appsink taking the same BGRx frames and
// a clock-synchronised fake audio sink, timed until its first frame arrives at the appsink. Each
// child starts twice: first in a fresh process (GStreamer's initialisation included on both
// sides: the engine's first play initialises it), then again after 1 s of playing and a stop.
// After the second start both play on for 3 s (the engine child drawing its container at 30
// pictures a second) and report their resident memory. Runs alternate, engine first, after one
// warm-up pair. A third child, playbin3 whose video decoder takes the engine's thread count,
// runs after each pair and leaves the engine's own share.
// Figures (medians over the runs):
//   engine_first_frame_ms, playbin3_first_frame_ms, first_frame_ratio (goal <= 1.1): first start;
//   same_threads_first_frame_ms, first_frame_ratio_same_threads: the third child's first start;
//   engine_again_ms, playbin3_again_ms, again_ratio, same_threads_again_ms: the start after a stop;
//   engine_rss_mb, playbin3_rss_mb, rss_extra_mb (engine minus playbin3; goal <= 30).
namespace {

constexpr int kPairs = 5;
constexpr double kPlaySeconds = 3;
constexpr double kChildTimeout = 60;
constexpr int kWidth = 640;
constexpr int kHeight = 360;

double monotonicMilliseconds() { return g_get_monotonic_time() / 1000.0; }

double residentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void report(double coldMs, double warmMs, double rssMb) {
  std::printf("COLD_MS %.3f\nWARM_MS %.3f\nRSS_MB %.3f\n", coldMs, warmMs, rssMb);
  std::fflush(stdout);
}

// Draws the container as a host does.
std::optional<platform::ui::Image> draw(platform::ui::View& root) {
  root.layoutIfNeeded();
  return platform::render::Renderer::render(root, kWidth, kHeight);
}

// Milliseconds from the channel play to the first frame drawn in the container; none on time-out.
std::optional<double> engineStartup(otv::OTVPlayerEngine& engine, const std::string& url) {
  using platform::runtime::RunLoop;
  const auto frameShown = [&] {
    const auto view = std::dynamic_pointer_cast<otv::OTVDefaultPlayerView>(engine.playerView());
    return view && view->playerLayer() && view->playerLayer()->frameSurface() != nullptr;
  };
  const double start = monotonicMilliseconds();
  engine.playWithM3u8(false, url, "", otv::OTVPlatformType::unknown);
  if (!RunLoop::main().runUntil(frameShown, kChildTimeout)) return std::nullopt;
  if (!draw(*engine.rootView())) return std::nullopt;
  return monotonicMilliseconds() - start;
}

int engineChild(const std::string& url) {
  using platform::runtime::RunLoop;
  auto root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, kWidth, kHeight));
  auto engine = otv::OTVPlayerEngine::make(root);
  const auto cold = engineStartup(*engine, url);
  if (!cold) return 1;
  RunLoop::main().runUntil([] { return false; }, 1);
  engine->stop();
  const auto warm = engineStartup(*engine, url);
  if (!warm) return 1;

  auto drawing = RunLoop::main().schedule(1.0 / 30, true, [&] { draw(*root); });
  RunLoop::main().runUntil([] { return false; }, kPlaySeconds);
  drawing.cancel();
  report(*cold, *warm, residentMegabytes());
  return 0;
}

// A playing bare playbin3 (see makeBarePlaybin3); with `sdkDecoderThreads`, its video decoder
// takes the threads the engine's player gives it.
GstElement* startPlaybin3(const std::string& url, GstElement*& appsink, bool sdkDecoderThreads) {
  GstElement* playbin = makeBarePlaybin3(url, appsink, sdkDecoderThreads);
  if (playbin != nullptr) gst_element_set_state(playbin, GST_STATE_PLAYING);
  return playbin;
}

// The appsink joins the pipeline only once the stream's pads are known; until then a pull
// returns at once, so the wait polls.
bool waitForFirstSample(GstElement* appsink) {
  const double deadline = monotonicMilliseconds() + kChildTimeout * 1000;
  while (monotonicMilliseconds() < deadline) {
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), GST_MSECOND * 10)) {
      gst_sample_unref(sample);
      return true;
    }
    g_usleep(500);
  }
  return false;
}

void stopPlaybin3(GstElement* playbin) {
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
}

int playbin3Child(const std::string& url, bool sdkDecoderThreads) {
  // GStreamer's initialisation counts in the first start-up, as it does in the engine's first play.
  double start = monotonicMilliseconds();
  gst_init(nullptr, nullptr);
  GstElement* appsink = nullptr;
  GstElement* playbin = startPlaybin3(url, appsink, sdkDecoderThreads);
  if (playbin == nullptr || !waitForFirstSample(appsink)) return 1;
  const double cold = monotonicMilliseconds() - start;
  g_usleep(G_USEC_PER_SEC);
  stopPlaybin3(playbin);

  start = monotonicMilliseconds();
  playbin = startPlaybin3(url, appsink, sdkDecoderThreads);
  if (playbin == nullptr || !waitForFirstSample(appsink)) return 1;
  const double warm = monotonicMilliseconds() - start;

  const double until = monotonicMilliseconds() + kPlaySeconds * 1000;
  while (monotonicMilliseconds() < until) {
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), GST_SECOND / 10))
      gst_sample_unref(sample);
  }
  const double rss = residentMegabytes();
  stopPlaybin3(playbin);
  report(cold, warm, rss);
  return 0;
}

struct RunFigures {
  double coldMs = 0;
  double warmMs = 0;
  double rssMb = 0;
};

std::string selfPath() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), std::size_t(length)) : std::string();
}

std::optional<RunFigures> runChild(const std::string& kind, const std::string& url) {
  otvtest::PeerProcess::Options options;
  options.environment = {"OTV_FAKE_AUDIO_SINK=1"};
  otvtest::PeerProcess child({selfPath(), "--child=" + kind, url}, options);
  RunFigures figures;
  int found = 0;
  const struct {
    const char* prefix;
    double* value;
  } fields[] = {{"COLD_MS ", &figures.coldMs}, {"WARM_MS ", &figures.warmMs}, {"RSS_MB ", &figures.rssMb}};
  while (found < 3) {
    const auto line = child.readLine(kChildTimeout * 2);
    if (!line) return std::nullopt;
    for (const auto& field : fields) {
      if (line->rfind(field.prefix, 0) != 0) continue;
      *field.value = std::stod(line->substr(std::strlen(field.prefix)));
      ++found;
    }
  }
  return figures;
}

void BM_StartupAndMemoryBesidePlaybin3(benchmark::State& state) {
  otvtest::MediaTestServer server;
  const std::string url = server.url(otvtest::MediaTestServer::Resource::vodPlaylist);
  if (!runChild("engine", url) || !runChild("playbin3", url)) return state.SkipWithError("a warm-up run failed");
  for (auto _ : state) {
    std::vector<double> engineCold, playbinCold, engineWarm, playbinWarm, engineMb, playbinMb, sameCold, sameWarm;
    for (int pair = 0; pair < kPairs; ++pair) {
      const auto engine = runChild("engine", url);
      const auto playbin = runChild("playbin3", url);
      const auto same = runChild("playbin3-same-threads", url);
      if (!engine || !playbin || !same) return state.SkipWithError("a run failed");
      sameCold.push_back(same->coldMs);
      sameWarm.push_back(same->warmMs);
      engineCold.push_back(engine->coldMs);
      playbinCold.push_back(playbin->coldMs);
      engineWarm.push_back(engine->warmMs);
      playbinWarm.push_back(playbin->warmMs);
      engineMb.push_back(engine->rssMb);
      playbinMb.push_back(playbin->rssMb);
    }
    state.counters["engine_first_frame_ms"] = median(engineCold);
    state.counters["playbin3_first_frame_ms"] = median(playbinCold);
    state.counters["first_frame_ratio"] = median(engineCold) / median(playbinCold);
    state.counters["engine_again_ms"] = median(engineWarm);
    state.counters["playbin3_again_ms"] = median(playbinWarm);
    state.counters["again_ratio"] = median(engineWarm) / median(playbinWarm);
    state.counters["same_threads_first_frame_ms"] = median(sameCold);
    state.counters["first_frame_ratio_same_threads"] = median(engineCold) / median(sameCold);
    state.counters["same_threads_again_ms"] = median(sameWarm);
    state.counters["engine_rss_mb"] = median(engineMb);
    state.counters["playbin3_rss_mb"] = median(playbinMb);
    state.counters["rss_extra_mb"] = median(engineMb) - median(playbinMb);
  }
}

BENCHMARK(BM_StartupAndMemoryBesidePlaybin3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child=engine") == 0) return engineChild(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--child=playbin3") == 0) return playbin3Child(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "--child=playbin3-same-threads") == 0) return playbin3Child(argv[2], true);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
