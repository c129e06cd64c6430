// The seven REST requests against the loopback REST peer: the SDK's time from the call to the
// decoded record, beside curl making the same requests to the same server in the same run
// (curl's own per-request time, connection kept alive, as the SDK's client keeps it), and beside
// libsoup alone (a session of its own, the same requests read whole, no SDK code), which shows
// how much of the SDK's time is the HTTP library's.
#include <benchmark/benchmark.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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
std::vector<double> soupSeconds;

// Runs the main context until the promise has settled.
template <class T>
void await(const platform::runtime::Promise<T>& promise) {
  while (promise.isPending()) g_main_context_iteration(nullptr, TRUE);
}

// libsoup alone on its own kept-alive session: each route requested and read whole; each one's time.
class BareSoup {
 public:
  BareSoup() : session_(soup_session_new_with_options("timeout", 30u, "idle-timeout", 60u, nullptr)) {}
  ~BareSoup() { g_object_unref(session_); }
  BareSoup(const BareSoup&) = delete;
  BareSoup& operator=(const BareSoup&) = delete;

  // The seconds of one request, or none when it failed.
  std::optional<double> request(const Route& route) {
    const auto start = Clock::now();
    SoupMessage* message = soup_message_new(route.post ? "POST" : "GET", (peer().baseUrl() + route.path).c_str());
    if (route.post) soup_message_add_flags(message, SOUP_MESSAGE_IDEMPOTENT);
    struct Outcome {
      bool done = false;
      GBytes* body = nullptr;
    } outcome;
    soup_session_send_and_read_async(
        session_, message, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* outcome = static_cast<Outcome*>(data);
          outcome->body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
          outcome->done = true;
        },
        &outcome);
    while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const bool ok = outcome.body && soup_message_get_status(message) == SOUP_STATUS_OK;
    if (outcome.body) g_bytes_unref(outcome.body);
    g_object_unref(message);
    return ok ? std::optional<double>(seconds) : std::nullopt;
  }

 private:
  SoupSession* session_;
};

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

// Each iteration makes the seven requests through the SDK and through libsoup alone, then
// through curl, so all three meet the same machine load. The reported time is the SDK's; the
// others go into the summary line.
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
  BareSoup soup;
  requests[0]();  // opens the kept-alive connections
  soup.request(kRoutes.front());
  bool sdkFirst = true;
  for (auto _ : state) {
    // The SDK's seven and libsoup's seven take turns at going first, right after curl's run.
    double total = 0;
    for (const bool sdkTurn : {sdkFirst, !sdkFirst}) {
      for (std::size_t i = 0; i < kRoutes.size(); ++i) {
        if (sdkTurn) {
          const auto start = Clock::now();
          requests[i]();
          const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
          sdkSeconds.push_back(seconds);
          total += seconds;
        } else {
          const auto seconds = soup.request(kRoutes[i]);
          if (!seconds) {
            state.SkipWithError("libsoup alone failed a request");
            return;
          }
          soupSeconds.push_back(*seconds);
        }
      }
    }
    sdkFirst = !sdkFirst;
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
  if (!sdkSeconds.empty() && !curlSeconds.empty() && !soupSeconds.empty()) {
    const double sdk = median(sdkSeconds) * 1e6;
    const double curl = median(curlSeconds) * 1e6;
    const double soup = median(soupSeconds) * 1e6;
    std::printf("rest: median request-to-record %.1f us (SDK) vs %.1f us (curl); ratio %.2f (goal <= 1.2)\n", sdk, curl,
                sdk / curl);
    std::printf("rest: libsoup alone %.1f us, %.2f x curl; the SDK is %.2f x libsoup alone\n", soup, soup / curl,
                sdk / soup);
  }
  return 0;
}
