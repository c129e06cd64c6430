#include <benchmark/benchmark.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Json.h"

#include "BarePlaybin3.h"
#include "OrvaneTV.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "support/DemoBackend.h"
#include "support/OverlayRecords.h"
#include "support/PeerProcess.h"

// The whole SDK on the demo's local backend, each figure beside its peer from the same run:
//   BM_PlayChannelToFirstFrame   `play` of the demo channel by id until its first video frame is on
//                                the container view (REST request, engine, media player), beside
//                                three bare pipelines on the same HLS URL, each timed until its first
//                                picture reaches its appsink as BGRx, the form the SDK's player hands
//                                its host: playbin3 as it comes (`playbin3`), playbin3 whose video
//                                decoder takes the SDK's thread count (`playbin3_same_threads`), and
//                                playbin, the SDK's own pipeline, with the SDK's thread count
//                                (`playbin_same_threads`): beside the last, what is left is the SDK's
//                                own work. Goal: ours <= 1.10 x playbin_same_threads. The SDK's
//                                channel plays on for half a second past its first frame before it
//                                stops, as in a host app, so that the start-up work it holds until
//                                then (the overlays feed, presence, the configuration request) is
//                                done, untimed, each time.
//   BM_OverlayWriteToEngine      a broadcaster's overlay write (one JS database client) until the
//                                overlay engine holds it as a view, beside a second JS client's own
//                                event latency for the same write on the same server.
//                                Goal: ours <= 1.0 x the client's.
//   BM_ResidentMemoryWith20Overlays  the resident memory of a process playing the demo channel with
//                                20 overlays on screen, beside one playing the same URL with bare
//                                playbin3. Goal: ours <= playbin3 + 30 MB.
// The memory figures come from child processes of this program (`--memory-sdk`, `--memory-playbin3`).
namespace {

using platform::runtime::RunLoop;
using Clock = std::chrono::steady_clock;

constexpr int kOverlayCount = 20;
constexpr double kSettleSeconds = 5;

otvtest::DemoBackend& backend() {
  static auto* shared = new otvtest::DemoBackend();
  return *shared;
}

std::string liveUrl() { return backend().apiUrl() + "/media/live/playlist.m3u8"; }

std::int64_t nowNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

bool hasVideoFrame(const platform::ui::View& view) {
  if (auto* video = dynamic_cast<const platform::render::VideoLayerView*>(&view); video && video->frameSurface())
    return true;
  return std::any_of(view.subviews().begin(), view.subviews().end(),
                     [](const auto& subview) { return hasVideoFrame(*subview); });
}

int countOverlays(const platform::ui::View& view, const std::string& id = "") {
  int count = 0;
  if (auto* overlay = dynamic_cast<const otv::OTVOverlayView*>(&view))
    count += id.empty() || overlay->overlay().id == id ? 1 : 0;
  for (const auto& subview : view.subviews()) count += countOverlays(*subview, id);
  return count;
}

// The SDK's player on a 960x540 container, pointed at the backend; made once per process.
struct Player {
  std::shared_ptr<platform::ui::View> container;
  std::shared_ptr<otv::OTVPlayerControllerProtocol> controller;

  static Player& shared(const std::string& settingsFolder) {
    static Player* player = [&] {
      platform::foundation::ResourceBundle::setHostDirectory(settingsFolder);
      auto* made = new Player;
      made->container = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 960, 540));
      made->controller = otv::OrvaneTV::player();
      made->controller->setContainerView(made->container);
      return made;
    }();
    return *player;
  }

  // Plays the demo channel; the seconds until its first video frame, or none.
  std::optional<double> playToFirstFrame() {
    const auto start = Clock::now();
    controller->play("demo");
    if (!RunLoop::main().runUntil([&] { return hasVideoFrame(*container); }, 30)) return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
};

// A bare peer of the SDK's player (see makeBarePlaybin).
struct Peer {
  const char* element;
  bool sdkDecoderThreads;
  // Its figures' name.
  const char* name;
};
constexpr Peer kDefaultPlaybin3{"playbin3", false, "playbin3"};
constexpr Peer kPeers[] = {kDefaultPlaybin3, {"playbin3", true, "playbin3_same_threads"},
                           {"playbin", true, "playbin_same_threads"}};

// `peer` on `url`; the seconds from making it until its first picture reaches its appsink,
// prerolled or played, or none. With `keep`, the playing pipeline is handed over instead of
// stopped.
std::optional<double> bareToFirstFrame(const std::string& url, const Peer& peer, GstElement** keep = nullptr) {
  // Making the pipeline counts, as the SDK's player makes its own inside `play`.
  const auto start = Clock::now();
  GstElement* video = nullptr;
  GstElement* playbin = makeBarePlaybin(peer.element, url, video, peer.sdkDecoderThreads);
  if (!playbin) return std::nullopt;
  // The first picture's time, taken in the streaming thread as the appsink gets it; the wait
  // blocks until then, as a host waiting on the pipeline's callbacks would.
  struct FirstPicture {
    std::mutex lock;
    std::condition_variable arrived;
    std::optional<Clock::time_point> at;
  };
  auto first = std::make_shared<FirstPicture>();
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = callbacks.new_sample = +[](GstAppSink*, gpointer data) {
    auto& picture = **static_cast<std::shared_ptr<FirstPicture>*>(data);
    std::lock_guard<std::mutex> hold(picture.lock);
    if (!picture.at) {
      picture.at = Clock::now();
      picture.arrived.notify_all();
    }
    return GST_FLOW_OK;
  };
  // The appsink holds its own reference, dropped once no callback of its runs any more.
  gst_app_sink_set_callbacks(GST_APP_SINK(video), &callbacks, new std::shared_ptr<FirstPicture>(first),
                             [](gpointer data) { delete static_cast<std::shared_ptr<FirstPicture>*>(data); });
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  std::optional<Clock::time_point> at;
  {
    std::unique_lock<std::mutex> hold(first->lock);
    first->arrived.wait_until(hold, start + std::chrono::seconds(30), [&] { return first->at.has_value(); });
    at = first->at;
  }
  GstAppSinkCallbacks none{};
  gst_app_sink_set_callbacks(GST_APP_SINK(video), &none, nullptr, nullptr);
  if (keep && at) {
    *keep = playbin;
  } else {
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
  }
  if (!at) return std::nullopt;
  return std::chrono::duration<double>(*at - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_PlayChannelToFirstFrame(benchmark::State& state) {
  Player& player = Player::shared(backend().settingsFolder());
  // The SDK is side 0, the bare peers follow. After every start comes the same pause, the main
  // loop running as in a host app: no start follows another's teardown at once (one that did was
  // slower). One untimed start of each loads GStreamer's plugins and makes the SDK's first
  // connections.
  constexpr int sides = 1 + std::size(kPeers);
  const auto start = [&](int side) {
    std::optional<double> seconds;
    if (side == 0) {
      seconds = player.playToFirstFrame();
      // The channel plays on for a moment, as in a host app: what the SDK starts once the picture
      // is there (the overlays feed, presence, the configuration request) happens, untimed.
      RunLoop::main().runUntil([] { return false; }, 0.5);
      player.controller->stop();
    } else {
      seconds = bareToFirstFrame(liveUrl(), kPeers[side - 1]);
    }
    RunLoop::main().runUntil([] { return false; }, 0.5);
    return seconds;
  };
  for (int side = 0; side < sides; ++side)
    if (!start(side)) return state.SkipWithError("no first frame within 30 s");
  std::vector<double> seconds[sides];
  // Single starts vary a lot (the live playlist moves on every 2 s), so there are many, and the
  // sides take turns at going first.
  int first = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < sides; ++turn) {
      const int side = (first + turn) % sides;
      auto taken = start(side);
      if (!taken) return state.SkipWithError("no first frame within 30 s");
      seconds[side].push_back(*taken);
      if (side == 0) state.SetIterationTime(*taken);
    }
    first = (first + 1) % sides;
  }
  const double ours = median(seconds[0]);
  state.counters["ours_ms"] = ours * 1000;
  for (int side = 1; side < sides; ++side) {
    const std::string name = kPeers[side - 1].name;
    state.counters[name + "_ms"] = median(seconds[side]) * 1000;
    state.counters["ratio_" + name] = ours / median(seconds[side]);
  }
}
BENCHMARK(BM_PlayChannelToFirstFrame)->UseManualTime()->Iterations(24)->Unit(benchmark::kMillisecond);

// A JS database client of the backend's database, driven line by line (peers/rtdb/client.js).
class ScriptClient {
 public:
  ScriptClient()
      : process_({"node", std::string(OTV_TEST_PEERS_DIR) + "/rtdb/client.js",
                  backend().databaseUrl().substr(17, backend().databaseUrl().find('?') - 17)}) {
    ready_ = process_.readLine(30).has_value();
  }
  bool ready() const { return ready_; }

  // Sends a command without waiting; its number for `answer`, or 0 when it could not be sent.
  int send(platform::foundation::Json command) {
    command["id"] = ++next_;
    return process_.writeLine(command.dump()) ? next_ : 0;
  }
  // The answer to command `id` (empty when there is none within 20 s).
  platform::foundation::Json answer(int id) {
    if (id == 0) return {};
    while (auto line = process_.readLine(20)) {
      auto message = platform::foundation::Json::parse(*line, nullptr, false);
      if (message.is_object() && message.value("id", 0) == id) return message;
      if (message.is_object() && message.contains("event")) events_.push_back(message);
    }
    return {};
  }
  // Sends a command and returns its answer.
  platform::foundation::Json call(platform::foundation::Json command) { return answer(send(std::move(command))); }
  // The monotonic nanoseconds at which this client saw `event` for `key`; none within 10 s.
  std::optional<std::int64_t> eventTime(const std::string& event, const std::string& key) {
    auto match = [&](const platform::foundation::Json& message) {
      return message.value("event", "") == event && message.value("key", "") == key;
    };
    for (;;) {
      for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (match(*it)) {
          const auto at = std::stoll(it->value("at", "0"));
          events_.erase(it);
          return at;
        }
      }
      auto line = process_.readLine(10);
      if (!line) return std::nullopt;
      auto message = platform::foundation::Json::parse(*line, nullptr, false);
      if (message.is_object() && message.contains("event")) events_.push_back(message);
    }
  }

 private:
  otvtest::PeerProcess process_;
  bool ready_ = false;
  int next_ = 0;
  std::vector<platform::foundation::Json> events_;
};

// An image overlay named `id`, the `index`th in a grid of five columns, showing the backend's image.
platform::foundation::Json imageOverlay(const std::string& id, int index) {
  const int column = index % 5;
  const int row = index / 5;
  return otvtest::overlayJson({.id = id,
                               .name = id,
                               .hotspot = {.position = {2.0 + column * 19, 2.0 + row * 24},
                                           .size = {16, 20},
                                           .imageUrl = backend().apiUrl() + "/images/image-a.png"}});
}

void BM_OverlayWriteToEngine(benchmark::State& state) {
  Player& player = Player::shared(backend().settingsFolder());
  if (!player.playToFirstFrame()) return state.SkipWithError("the demo channel did not play");
  ScriptClient writer;
  ScriptClient listener;
  if (!writer.ready() || !listener.ready()) return state.SkipWithError("the JS clients did not connect");
  listener.call({{"op", "listen"}, {"path", "channels/demo/overlays"}});
  std::vector<double> ours;
  std::vector<double> client;
  int index = 0;
  for (auto _ : state) {
    const std::string id = "bench-write-" + std::to_string(index++);
    // The main loop runs on while the write is acknowledged, as in a host app: the update may
    // well arrive before the writer hears back from the server.
    const int write =
        writer.send({{"op", "set"}, {"path", "channels/demo/overlays/" + id}, {"value", imageOverlay(id, 0)}});
    if (!RunLoop::main().runUntil([&] { return countOverlays(*player.container, id) > 0; }, 10))
      return state.SkipWithError("the engine never held the overlay");
    const std::int64_t held = nowNanoseconds();
    const std::int64_t sent = std::stoll(writer.answer(write).value("sent", "0"));
    auto seen = listener.eventTime("added", id);
    if (!seen) return state.SkipWithError("the second client never saw the write");
    ours.push_back((held - sent) / 1e6);
    client.push_back((*seen - sent) / 1e6);
    state.SetIterationTime((held - sent) / 1e9);
    writer.call({{"op", "remove"}, {"path", "channels/demo/overlays/" + id}});
    RunLoop::main().runUntil([&] { return countOverlays(*player.container, id) == 0; }, 10);
  }
  player.controller->stop();
  RunLoop::main().runUntil([] { return false; }, 0.5);
  state.counters["ours_ms"] = median(ours);
  state.counters["client_ms"] = median(client);
  state.counters["ratio"] = median(ours) / median(client);
}
BENCHMARK(BM_OverlayWriteToEngine)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Resident memory of a child process of this program run with `arguments`; none when it fails.
// The SDK's child also says how many overlay views it held (`overlays`).
std::optional<double> childResidentMegabytes(const std::vector<std::string>& arguments, int* overlays = nullptr) {
  std::vector<std::string> command = {"/proc/self/exe"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::nullopt;
  command[0] = std::string(self, static_cast<std::size_t>(length));
  otvtest::PeerProcess child(command);
  if (overlays) *overlays = child.readNumberAfter("overlays ", 90).value_or(-1);
  auto kilobytes = child.readNumberAfter("RSS ", 90);
  if (!kilobytes) return std::nullopt;
  return *kilobytes / 1024.0;
}

void BM_ResidentMemoryWith20Overlays(benchmark::State& state) {
  ScriptClient writer;
  if (!writer.ready()) return state.SkipWithError("the JS client did not connect");
  for (int i = 0; i < kOverlayCount; ++i) {
    const std::string id = "bench-memory-" + std::to_string(i);
    writer.call({{"op", "set"}, {"path", "channels/demo/overlays/" + id}, {"value", imageOverlay(id, i)}});
  }
  std::vector<double> ours;
  std::vector<double> bare;
  int overlays = 0;
  for (auto _ : state) {
    auto sdk = childResidentMegabytes({"--memory-sdk", backend().settingsFolder()}, &overlays);
    auto peer = childResidentMegabytes({"--memory-playbin3", liveUrl()});
    if (!sdk || !peer) return state.SkipWithError("a memory child did not report");
    ours.push_back(*sdk);
    bare.push_back(*peer);
  }
  for (int i = 0; i < kOverlayCount; ++i)
    writer.call({{"op", "remove"}, {"path", "channels/demo/overlays/bench-memory-" + std::to_string(i)}});
  state.counters["ours_MB"] = median(ours);
  state.counters["playbin3_MB"] = median(bare);
  state.counters["difference_MB"] = median(ours) - median(bare);
  state.counters["overlay_views"] = overlays;
}
BENCHMARK(BM_ResidentMemoryWith20Overlays)->Iterations(3)->Unit(benchmark::kMillisecond);

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kilobytes = 0;
      status >> kilobytes;
      return kilobytes;
    }
  }
  return 0;
}

// Child: plays the demo channel, waits for the overlays to be on screen, prints "RSS <kB>".
int memorySdk(const std::string& settingsFolder) {
  Player& player = Player::shared(settingsFolder);
  if (!player.playToFirstFrame()) return 1;
  RunLoop::main().runUntil([&] { return countOverlays(*player.container) >= kOverlayCount; }, 20);
  RunLoop::main().runUntil([] { return false; }, kSettleSeconds);
  std::printf("overlays %d\nRSS %ld\n", countOverlays(*player.container), residentKilobytes());
  std::fflush(stdout);
  player.controller->stop();
  RunLoop::main().runUntil([] { return false; }, 0.5);
  return 0;
}

// Child: plays `url` with bare playbin3 for as long, prints "RSS <kB>".
int memoryPlaybin3(const std::string& url) {
  GstElement* playbin = nullptr;
  if (!bareToFirstFrame(url, kDefaultPlaybin3, &playbin)) return 1;
  g_usleep(static_cast<gulong>(kSettleSeconds * 1e6));
  std::printf("RSS %ld\n", residentKilobytes());
  std::fflush(stdout);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Sound goes to a clock-synchronised fake sink on both sides, as in the tests.
  setenv("OTV_FAKE_AUDIO_SINK", "1", 1);
  gst_init(nullptr, nullptr);
  int status = 0;
  if (argc == 3 && std::string(argv[1]) == "--memory-sdk") {
    status = memorySdk(argv[2]);
  } else if (argc == 3 && std::string(argv[1]) == "--memory-playbin3") {
    status = memoryPlaybin3(argv[2]);
  } else {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  // The player controller lives as long as the process, and the backend with it: leave without
  // tearing them down (the backend stops when this process's end closes its stdin).
  std::fflush(stdout);
  _exit(status);
}
