#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Median.h"
#include "startcost/ChildReport.h"
#include "support/DemoBackend.h"
#include "support/MediaTestServer.h"
#include "support/PeerProcess.h"

// What the SDK adds to a host's start, timed on whole processes: each run starts a fresh program
// and times it from its spawn, the host (bench/startcost/host.cpp: links the SDK, nothing else of
// this project) beside the bare GStreamer program (bench/startcost/bare.cpp). Both play the tests'
// HLS fixture (640x360 H.264 + AAC) from their media server on 127.0.0.1; the host reads the demo
// backend's settings files, as a configured host does. Runs alternate which side goes first,
// after one untimed pair that warms the file cache.
// Figures (medians over the runs):
//   host_ready_ms, bare_ready_ms, start_added_ms (host minus bare; goal <= 20): from the spawn
//     until the program is ready to play, for the host its first call into the SDK returned (the
//     player and its container made), for the bare program gst_init done and playbin3 made;
//   host_ready_cpu_ms, bare_ready_cpu_ms: the processor time each had spent by then;
//   host_libraries, bare_libraries: the shared objects each had loaded by then;
//   host_first_frame_ms, bare_first_frame_ms, first_frame_added_ms: from the spawn until the
//     first video frame is in the host's container, or at the bare program's appsink.
namespace {

constexpr int kPairs = 15;
constexpr double kLineTimeout = 60;
constexpr double kExitTimeout = 20;

struct Run {
  double readyMs = 0;
  double readyCpuMs = 0;
  double libraries = 0;
  double firstFrameMs = 0;
};

// One run of `program` on `url`; none when it fails or does not report in time.
std::optional<Run> runChild(const std::string& program, const std::string& url, const std::string& settingsFolder) {
  otvtest::PeerProcess::Options options;
  options.environment = {"OTV_FAKE_AUDIO_SINK=1", "OTV_HOST_RESOURCES_DIR=" + settingsFolder};
  options.showErrors = false;
  const std::int64_t spawned = startcost::monotonicNanoseconds();
  otvtest::PeerProcess child({program, url}, options);
  Run run;
  const struct {
    const char* prefix;
    double* value;
    bool sinceSpawn;
  } fields[] = {{"READY ", &run.readyMs, true},
                {"READY_CPU_MS ", &run.readyCpuMs, false},
                {"LIBRARIES ", &run.libraries, false},
                {"FRAME ", &run.firstFrameMs, true}};
  std::size_t found = 0;
  while (found < std::size(fields)) {
    const auto line = child.readLine(kLineTimeout);
    if (!line) return std::nullopt;
    for (const auto& field : fields) {
      if (line->rfind(field.prefix, 0) != 0) continue;
      const std::string value = line->substr(std::strlen(field.prefix));
      *field.value = field.sinceSpawn ? (std::stoll(value) - spawned) / 1e6 : std::stod(value);
      ++found;
    }
  }
  // The next run starts once this process is gone, teardown included.
  if (child.waitForExit(kExitTimeout) != 0) return std::nullopt;
  return run;
}

void BM_HostStartBesideBareGStreamer(benchmark::State& state) {
  otvtest::DemoBackend backend;
  otvtest::MediaTestServer server;
  const std::string url = server.url(otvtest::MediaTestServer::Resource::vodPlaylist);
  const std::string sides[] = {OTV_STARTCOST_HOST, OTV_STARTCOST_BARE};
  for (const auto& side : sides)
    if (!runChild(side, url, backend.settingsFolder())) return state.SkipWithError("a warm-up run failed");
  for (auto _ : state) {
    std::vector<Run> runs[2];
    for (int pair = 0; pair < kPairs; ++pair) {
      for (int turn = 0; turn < 2; ++turn) {
        const int side = (pair + turn) % 2;
        const auto run = runChild(sides[side], url, backend.settingsFolder());
        if (!run) return state.SkipWithError("a run failed");
        runs[side].push_back(*run);
      }
    }
    const auto figure = [&](int side, double Run::*field) {
      std::vector<double> values;
      for (const auto& run : runs[side]) values.push_back(run.*field);
      return median(values);
    };
    const struct {
      const char* name;
      double Run::*field;
    } figures[] = {{"ready_ms", &Run::readyMs},
                   {"ready_cpu_ms", &Run::readyCpuMs},
                   {"libraries", &Run::libraries},
                   {"first_frame_ms", &Run::firstFrameMs}};
    for (const auto& each : figures) {
      state.counters[std::string("host_") + each.name] = figure(0, each.field);
      state.counters[std::string("bare_") + each.name] = figure(1, each.field);
    }
    state.counters["start_added_ms"] = figure(0, &Run::readyMs) - figure(1, &Run::readyMs);
    state.counters["first_frame_added_ms"] = figure(0, &Run::firstFrameMs) - figure(1, &Run::firstFrameMs);
  }
}

BENCHMARK(BM_HostStartBesideBareGStreamer)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
