#include <benchmark/benchmark.h>
#include <cairo.h>
#include <glib.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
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

// Start-up and memory of the player engine beside bare GStreamer pipelines, on the tests' HLS
// fixture (640x360 H.264 + AAC, 2 s segments) served on 127.0.0.1.
//
// Each run is a child process of this program, so that its memory is its own. The engine child
// calls the engine's channel play on a 640x360 container and stops the clock once a video frame
// has reached the container and the container has been drawn (as a host draws it: into the
// window it keeps, which it showed, and drew once, before the first play). A peer child
// is a minimal GStreamer program: a bare pipeline with an appsink taking the same BGRx frames and
// a clock-synchronised fake audio sink, timed until its first frame arrives at the appsink. The
// peers: playbin3 as it comes (`playbin3`), playbin3 whose video decoder takes the engine's
// thread count (`playbin3_same_threads`) and playbin, the engine's own pipeline, with the
// engine's thread count (`playbin_same_threads`): beside the last, what is left is the engine's
// own work. Each child starts twice: first in a fresh process (GStreamer's initialisation
// included on both sides: the engine's first play initialises it), then again after 1 s of
// playing and a stop. The second start's clock begins when the stop returns, on both sides: a
// peer's stop (its pipeline to NULL) returns once it is done; the engine's stop returns at once
// and lets its player go on the main loop's next turn, which runs inside the clock (the old
// pipeline is then stopped off the main loop, while the new one starts). After the second start
// both play on for 3 s (the engine child drawing its container at 30 pictures a second) and
// report their resident memory. After one warm-up pair, each round runs the engine and then
// every peer.
// Figures (medians over the rounds), for each peer P beside the engine:
//   engine_first_frame_ms, P_first_frame_ms, first_frame_ratio_P: the first start
//     (goal: first_frame_ratio_playbin3 <= 1.1; first_frame_ratio_playbin_same_threads <= 1.1);
//   engine_again_ms, P_again_ms, again_ratio_P: the start after a stop;
//   engine_stop_ms, P_stop_ms: the stop call before it (the engine's shows its stopped state; the
//     player goes inside the next start's clock);
//   engine_rss_mb, playbin3_rss_mb, rss_extra_mb (engine minus playbin3; goal <= 30).
namespace {

constexpr int kRounds = 5;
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

// A child that cannot measure says why on a line of its own, and exits with status 1.
int fail(const std::string& why) {
  std::printf("FAILED %s\n", why.c_str());
  std::fflush(stdout);
  return 1;
}

void report(double coldMs, double stopMs, double warmMs, double rssMb) {
  std::printf("COLD_MS %.3f\nSTOP_MS %.3f\nWARM_MS %.3f\nRSS_MB %.3f\n", coldMs, stopMs, warmMs, rssMb);
  std::fflush(stdout);
}

// The host's window: a surface kept for the child's life, drawn over at every draw.
cairo_surface_t* window() {
  static cairo_surface_t* const surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  return surface;
}

// Draws the container into the window as a host does (as the demo's window does): black, then
// the views. Whether it could.
bool draw(platform::ui::View& root) {
  cairo_t* cr = cairo_create(window());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  root.layoutIfNeeded();
  platform::render::Renderer::draw(cr, root);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(window());
  return drawn;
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
  if (!draw(*root)) return fail("the empty container could not be drawn");
  const auto cold = engineStartup(*engine, url);
  if (!cold) return fail("first start: no picture drawn within " + std::to_string(int(kChildTimeout)) + " s");
  RunLoop::main().runUntil([] { return false; }, 1);
  // The start after the stop begins as soon as the stop returns: the turn that lets the old
  // player go runs inside its clock, as it does in a host that replays at once.
  const double stopStart = monotonicMilliseconds();
  engine->stop();
  const double stopped = monotonicMilliseconds() - stopStart;
  const auto warm = engineStartup(*engine, url);
  if (!warm) return fail("start after a stop: no picture drawn within " + std::to_string(int(kChildTimeout)) + " s");

  auto drawing = RunLoop::main().schedule(1.0 / 30, true, [&] { draw(*root); });
  RunLoop::main().runUntil([] { return false; }, kPlaySeconds);
  drawing.cancel();
  report(*cold, stopped, *warm, residentMegabytes());
  return 0;
}

// A bare peer of the engine's player (see makeBarePlaybin), and the name of its child.
struct Peer {
  const char* element;
  bool sdkDecoderThreads;
  const char* name;
};
constexpr Peer kPeers[] = {{"playbin3", false, "playbin3"},
                           {"playbin3", true, "playbin3_same_threads"},
                           {"playbin", true, "playbin_same_threads"}};

// `peer` on `url`, playing.
GstElement* startPeer(const Peer& peer, const std::string& url, GstElement*& appsink) {
  GstElement* playbin = makeBarePlaybin(peer.element, url, appsink, peer.sdkDecoderThreads);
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

void stopPeer(GstElement* playbin) {
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
}

int peerChild(const Peer& peer, const std::string& url) {
  // GStreamer's initialisation counts in the first start-up, as it does in the engine's first play.
  double start = monotonicMilliseconds();
  gst_init(nullptr, nullptr);
  GstElement* appsink = nullptr;
  GstElement* playbin = startPeer(peer, url, appsink);
  if (playbin == nullptr) return fail("no " + std::string(peer.name) + " pipeline, appsink or fakesink element");
  if (!waitForFirstSample(appsink))
    return fail("first start: no picture within " + std::to_string(int(kChildTimeout)) + " s");
  const double cold = monotonicMilliseconds() - start;
  g_usleep(G_USEC_PER_SEC);
  start = monotonicMilliseconds();
  stopPeer(playbin);
  const double stopped = monotonicMilliseconds() - start;

  start = monotonicMilliseconds();
  playbin = startPeer(peer, url, appsink);
  if (playbin == nullptr) return fail("no " + std::string(peer.name) + " pipeline, appsink or fakesink element");
  if (!waitForFirstSample(appsink))
    return fail("start after a stop: no picture within " + std::to_string(int(kChildTimeout)) + " s");
  const double warm = monotonicMilliseconds() - start;

  const double until = monotonicMilliseconds() + kPlaySeconds * 1000;
  while (monotonicMilliseconds() < until) {
    if (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(appsink), GST_SECOND / 10))
      gst_sample_unref(sample);
  }
  const double rss = residentMegabytes();
  stopPeer(playbin);
  report(cold, stopped, warm, rss);
  return 0;
}

struct RunFigures {
  double coldMs = 0;
  double stopMs = 0;
  double warmMs = 0;
  double rssMb = 0;
};

std::string selfPath() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), std::size_t(length)) : std::string();
}

// How a child that gave no figures ended, for the benchmark's error line.
std::string failureOf(const std::string& kind, otvtest::PeerProcess& child) {
  const std::optional<int> status = child.waitForExit(1);
  std::string text = "the " + kind + " child ";
  if (!status) return text + "sent nothing for " + std::to_string(int(kChildTimeout * 2)) + " s";
  if (*status > 128)
    return text + "was killed by signal " + std::to_string(*status - 128) + " (" + strsignal(*status - 128) + ")";
  return text + "exited with status " + std::to_string(*status) + " before reporting";
}

// Runs one child; without figures, `failure` says which child failed and how.
std::optional<RunFigures> runChild(const std::string& kind, const std::string& url, std::string& failure) {
  otvtest::PeerProcess::Options options;
  options.environment = {"OTV_FAKE_AUDIO_SINK=1"};
  otvtest::PeerProcess child({selfPath(), "--child=" + kind, url}, options);
  RunFigures figures;
  int found = 0;
  const struct {
    const char* prefix;
    double* value;
  } fields[] = {{"COLD_MS ", &figures.coldMs},
                {"STOP_MS ", &figures.stopMs},
                {"WARM_MS ", &figures.warmMs},
                {"RSS_MB ", &figures.rssMb}};
  while (found < int(std::size(fields))) {
    const auto line = child.readLine(kChildTimeout * 2);
    if (!line) {
      failure = failureOf(kind, child);
      return std::nullopt;
    }
    if (line->rfind("FAILED ", 0) == 0) {
      failure = "the " + kind + " child failed: " + line->substr(7);
      return std::nullopt;
    }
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
  std::string failure;
  if (!runChild("engine", url, failure) || !runChild(kPeers[0].name, url, failure)) {
    return state.SkipWithError(("warm-up: " + failure).c_str());
  }
  constexpr std::size_t peers = std::size(kPeers);
  for (auto _ : state) {
    std::vector<double> engineCold, engineStop, engineWarm, engineMb;
    std::vector<double> peerCold[peers], peerStop[peers], peerWarm[peers], peerMb[peers];
    for (int round = 0; round < kRounds; ++round) {
      const auto engine = runChild("engine", url, failure);
      if (!engine) return state.SkipWithError(("round " + std::to_string(round + 1) + ": " + failure).c_str());
      engineCold.push_back(engine->coldMs);
      engineStop.push_back(engine->stopMs);
      engineWarm.push_back(engine->warmMs);
      engineMb.push_back(engine->rssMb);
      for (std::size_t peer = 0; peer < peers; ++peer) {
        const auto figures = runChild(kPeers[peer].name, url, failure);
        if (!figures) return state.SkipWithError(("round " + std::to_string(round + 1) + ": " + failure).c_str());
        peerCold[peer].push_back(figures->coldMs);
        peerStop[peer].push_back(figures->stopMs);
        peerWarm[peer].push_back(figures->warmMs);
        peerMb[peer].push_back(figures->rssMb);
      }
    }
    state.counters["engine_first_frame_ms"] = median(engineCold);
    state.counters["engine_stop_ms"] = median(engineStop);
    state.counters["engine_again_ms"] = median(engineWarm);
    for (std::size_t peer = 0; peer < peers; ++peer) {
      const std::string name = kPeers[peer].name;
      state.counters[name + "_first_frame_ms"] = median(peerCold[peer]);
      state.counters["first_frame_ratio_" + name] = median(engineCold) / median(peerCold[peer]);
      state.counters[name + "_stop_ms"] = median(peerStop[peer]);
      state.counters[name + "_again_ms"] = median(peerWarm[peer]);
      state.counters["again_ratio_" + name] = median(engineWarm) / median(peerWarm[peer]);
    }
    // The memory goal is beside playbin3 as it comes.
    state.counters["engine_rss_mb"] = median(engineMb);
    state.counters["playbin3_rss_mb"] = median(peerMb[0]);
    state.counters["rss_extra_mb"] = median(engineMb) - median(peerMb[0]);
  }
}

BENCHMARK(BM_StartupAndMemoryBesidePlaybin3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child=engine") == 0) return engineChild(argv[2]);
  for (const Peer& peer : kPeers)
    if (argc == 3 && std::string(argv[1]) == std::string("--child=") + peer.name) return peerChild(peer, argv[2]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
