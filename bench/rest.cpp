// The seven REST requests against the loopback REST peer: the SDK's time from the call to the
// decoded record, beside curl making the same requests to the same server in the same run
// (curl's own per-request time, connection kept alive, as the SDK's client keeps it).
#include <benchmark/benchmark.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Services/API/OTVNetworkingService.h"
#include "support/LoopbackPeer.h"
#include "support/HostSettings.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Route {
  const char* name;
  const char* path;
  bool post;
};
const std::vector<Route> kRoutes = {
    {"channel", "/channels/c1", false},
    {"stream", "/channels/c1/streams/s1", false},
    {"queuePoints", "/channels/c1/streams/s1/qp", false},
    {"events", "/channels/c1/streams/s1/events", false},
    {"poll", "/polls/poll1", false},
    {"vote", "/polls/poll1/choices/ch1", true},
    {"configuration", "/channels/c1/live/player/config", false},
};

otvtest::LoopbackPeer& peer() {
  static otvtest::LoopbackPeer server("rest/server.py");
  return server;
}

std::vector<double> sdkSeconds;
std::vector<double> curlSeconds;

// Runs the main context until the promise has settled.
template <class T>
void await(const platform::runtime::Promise<T>& promise) {
  while (promise.isPending()) g_main_context_iteration(nullptr, TRUE);
}

// One curl process makes the seven requests on one connection and reports each one's time.
std::vector<double> curlOnce() {
  std::vector<std::string> args = {"curl", "-s"};
  for (const auto& route : kRoutes) {
    if (&route != &kRoutes.front()) args.push_back("--next");
    if (route.post) args.insert(args.end(), {"-X", "POST"});
    args.insert(args.end(), {"-o", "/dev/null", "-w", "%{time_total}\\n", peer().baseUrl() + route.path});
  }
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (spawned != 0) return {};
  waitpid(pid, nullptr, 0);
  std::vector<double> times;
  std::istringstream lines(text);
  for (double seconds; lines >> seconds;) times.push_back(seconds);
  return times;
}

// Each iteration makes the seven requests through the SDK, then through curl, so both meet the
// same machine load. The reported time is the SDK's; curl's goes into the summary line.
void BM_SevenRequestsSdkBesideCurl(benchmark::State& state) {
  otvtest::HostSettings settings;
  settings.setApiHost(peer().baseUrl());
  platform::runtime::LogCapture quiet;  // the base URL's console line on every request
  otv::OTVNetworkingService service(std::make_shared<platform::net::SoupHttpClient>());
  const std::vector<std::function<void()>> requests = {
      [&] { await(service.fetchChannelDetails("c1")); },
      [&] { await(service.fetchStreamDetails("c1", "s1")); },
      [&] { await(service.fetchStreamQueuePoints("c1", "s1")); },
      [&] { await(service.fetchStreamEvents("c1", "s1")); },
      [&] { await(service.fetchPollDetails("poll1")); },
      [&] { await(service.pollVote("poll1", "ch1")); },
      [&] { await(service.fetchChannelConfiguration("c1")); },
  };
  requests[0]();  // opens the kept-alive connection
  for (auto _ : state) {
    double total = 0;
    for (const auto& request : requests) {
      const auto start = Clock::now();
      request();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      sdkSeconds.push_back(seconds);
      total += seconds;
    }
    state.SetIterationTime(total);
    quiet.clear();
    const auto times = curlOnce();
    if (times.size() != kRoutes.size()) {
      state.SkipWithError("curl did not report every request");
      return;
    }
    curlSeconds.insert(curlSeconds.end(), times.begin(), times.end());
  }
}
BENCHMARK(BM_SevenRequestsSdkBesideCurl)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!sdkSeconds.empty() && !curlSeconds.empty()) {
    const double sdk = median(sdkSeconds) * 1e6;
    const double curl = median(curlSeconds) * 1e6;
    std::printf("rest: median request-to-record %.1f us (SDK) vs %.1f us (curl); ratio %.2f (goal <= 1.2)\n", sdk, curl,
                sdk / curl);
  }
  return 0;
}
