// The longest turn of the main loop while the SDK meets hostile answers from real loopback peers,
// beside the same answers met by libsoup alone (its session reading a body whole; its websocket
// with the 64 MiB message limit the SDK's transport used to set), against the goal of 100 ms:
// - REST (tests/peers/rest): 100 MiB with its length, chunked, gzip-compressed and under a 500; a
//   record of exactly 1 MiB with 58,000 values, which is read and decoded (the JSON work an
//   accepted body may cost); 1 MiB of half a million numbers, refused for its values;
// - realtime database (tests/peers/rtdb_hostile): 100 MiB in one frame, fragments that never end,
//   the protocol's pieces that never end; a push just under 1 MiB with 52,000 values, which is
//   read and applied; one of 330,000 numbers, refused for its values; two pushes at a path of
//   60,000 keys, refused for their depth, then an ordinary one; a flood of pings from a server
//   reading nothing meanwhile, for 5 s (libsoup: until the server stops after 8 s, libsoup not
//   leaving its read before), with the growth of the process's resident memory; resets naming the
//   server itself in place of its hello, for 5 s, with the connections made (no peer: libsoup has
//   no such protocol).
// - overlays: 60,000 records reaching the overlay engine in eight messages of 7,500 (one turn
//   each, as the database service reports a message's children); then, in one more turn, all of
//   them taken away (one message), or the player stopping. The engine's own work: the database's
//   reading of the messages is in the rows above. No library does this work: these rows have no
//   peer.
// A case ends when the SDK has refused or taken the answer, and for libsoup when it has read it,
// refused it, or after 10 s. Each case runs three times; the longest turn of the three is shown,
// and the largest growth. `bench_hostile WORD...` runs the cases whose name holds one of the words.
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Database/Database.h"
#include "Platform/Database/Transport.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/View.h"
#include "Services/API/OTVNetworkingService.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "support/HostSettings.h"
#include "support/InertPlayerView.h"
#include "support/LoopbackPeer.h"
#include "support/OverlayRecords.h"
#include "support/SendAndWait.h"

namespace {

constexpr double kGiveUpSeconds = 10;
constexpr double kFloodSeconds = 5;
constexpr int kRuns = 3;

// One run of a case: the longest turn, and for some cases the growth of the process's resident
// memory and a count of what happened.
struct Run {
  Run(double longestTurn) : longest(longestTurn) {}  // NOLINT: most cases give only the turn
  double longest;
  std::optional<double> grownMiB;
  std::optional<int> connections;
};

// The process's resident memory, in MiB.
double residentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

// Turns the default main context until `done` or `seconds` passed; the longest gap between two
// firings of a 1 ms timer meanwhile, in milliseconds: the longest the loop was held.
double longestTurn(const std::function<bool()>& done, double seconds = kGiveUpSeconds) {
  struct Watch {
    gint64 last = g_get_monotonic_time();
    gint64 longest = 0;
  } watch;
  const guint tick = g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        const gint64 now = g_get_monotonic_time();
        watch->longest = std::max(watch->longest, now - watch->last);
        watch->last = now;
        return G_SOURCE_CONTINUE;
      },
      &watch);
  const gint64 end = g_get_monotonic_time() + static_cast<gint64>(seconds * 1e6);
  while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tick);
  watch.longest = std::max(watch.longest, g_get_monotonic_time() - watch.last);
  return static_cast<double>(watch.longest) / 1000.0;
}

otvtest::LoopbackPeer& restPeer() {
  static otvtest::LoopbackPeer peer("rest/server.py");
  return peer;
}
otvtest::LoopbackPeer& databasePeer() {
  static otvtest::LoopbackPeer peer("rtdb_hostile/server.py");
  return peer;
}

double sdkRest(const std::string& id) {
  otvtest::HostSettings settings;
  settings.setApiHost(restPeer().baseUrl());
  platform::runtime::LogCapture quiet;
  otv::OTVNetworkingService service(std::make_shared<platform::net::SoupHttpClient>());
  auto channel = service.fetchChannelDetails(id);
  return longestTurn([&] { return !channel.isPending(); });
}

double soupRest(const std::string& id) {
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new("GET", (restPeer().baseUrl() + "/channels/" + id).c_str());
  bool done = false;
  soup_session_send_and_read_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
        if (body) g_bytes_unref(body);
        *static_cast<bool*>(data) = true;
      },
      &done);
  const double longest = longestTurn([&] { return done; });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  g_object_unref(message);
  g_object_unref(session);
  return longest;
}

// How many upgrades the database peer answered for `mode`.
int databaseConnections(const std::string& mode) {
  platform::net::SoupHttpClient http;
  platform::net::HttpRequest request;
  request.url = databasePeer().baseUrl() + "/__stats";
  const auto stats = nlohmann::json::parse(otvtest::sendAndWait(http, request).body, nullptr, false);
  if (!stats.is_object() || !stats.contains("connections")) return 0;
  return stats["connections"].value(mode, 0);
}

// The SDK's client meeting `mode` for `seconds` whatever it does: the longest turn, the memory it
// grew by, and the connections it made.
Run sdkDatabaseFor(const std::string& mode, double seconds) {
  platform::runtime::LogCapture quiet;
  const int before = databaseConnections(mode);
  const double resident = residentMiB();
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=" + mode);
  database->root().child("a").observe(platform::database::EventType::value,
                                      [](const platform::database::DataSnapshot&) {});
  Run run = longestTurn([] { return false; }, seconds);
  run.grownMiB = residentMiB() - resident;
  database.reset();
  run.connections = databaseConnections(mode) - before;
  return run;
}

// Two pushes at a path of 60,000 keys, refused, then an ordinary one, taken.
double sdkDeepPath() {
  platform::runtime::LogCapture quiet;
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=deeppath");
  bool taken = false;
  database->root().child("a").observe(platform::database::EventType::value,
                                      [&](const platform::database::DataSnapshot& snapshot) {
                                        taken = platform::foundation::JsonAccess::json(snapshot.value()).contains("ok");
                                      });
  const double longest = longestTurn([&] { return taken; });
  database.reset();
  return longest;
}

double sdkDatabase(const std::string& mode) {
  platform::runtime::LogCapture log;
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=" + mode);
  bool taken = false;
  database->root().child("a").observe(platform::database::EventType::value,
                                      [&](const platform::database::DataSnapshot& snapshot) { taken = snapshot.exists(); });
  // Taken, or refused for its length or its values.
  const double longest = longestTurn([&] {
    return taken || std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
             return line.rfind("Database: refused a message", 0) == 0;
           });
  });
  database.reset();
  return longest;
}

// libsoup's websocket alone meeting `mode`: done when it has a message of more than 100 KB or
// `messages` messages, or when it closed; with `seconds`, runs that long whatever happens.
Run soupDatabase(const std::string& mode, int messages = 0, double seconds = 0) {
  struct State {
    bool done = false;
    int wanted = 0;
    int messages = 0;
    SoupWebsocketConnection* connection = nullptr;
  } state;
  state.wanted = messages;
  const double resident = residentMiB();
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new("GET", ("ws://127.0.0.1:" + std::to_string(databasePeer().port()) +
                                                  "/.ws?v=5&ns=" + mode).c_str());
  soup_session_websocket_connect_async(
      session, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
        if (!state->connection) {
          state->done = true;
          return;
        }
        soup_websocket_connection_set_max_incoming_payload_size(state->connection, 64ull * 1024 * 1024);
        g_signal_connect(state->connection, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint, GBytes* bytes, gpointer data) {
                           auto* state = static_cast<State*>(data);
                           ++state->messages;
                           const bool enough = state->wanted > 0 && state->messages >= state->wanted;
                           if (g_bytes_get_size(bytes) > 100000 || enough) {
                             state->done = true;
                           }
                         }),
                         state);
        g_signal_connect(state->connection, "closed",
                         G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) { static_cast<State*>(data)->done = true; }),
                         state);
      },
      &state);
  Run run = seconds > 0 ? longestTurn([] { return false; }, seconds) : longestTurn([&] { return state.done; });
  if (seconds > 0) run.grownMiB = residentMiB() - resident;
  if (state.connection) {
    g_signal_handlers_disconnect_by_data(state.connection, &state);
    g_object_unref(state.connection);
  }
  g_object_unref(message);
  g_object_unref(session);
  return run;
}

// Loads nothing: the rows time the engine's own work, not picture downloads.
class IdleImageLoader final : public platform::net::ImageLoader {
 public:
  void setImage(const std::shared_ptr<platform::ui::ImageView>&, const std::optional<platform::foundation::Url>&,
                Completion) override {}
};

// The longest turns of one overlays case: while the records arrive, and in its last turn.
struct OverlayTurns {
  double adds = 0;
  double end = 0;
};

// 60,000 overlay records in eight messages of 7,500, one turn each, on a playing engine; then
// `end` in one more turn. The first call in the process runs once untimed before it is measured:
// the first overlay views a process makes cost a one-time start (code and memory brought in) that
// is not the work these rows look at.
OverlayTurns sdkOverlays(const std::function<void(otv::OTVOverlayEngine&, otvtest::InertPlayerView&)>& end) {
  static bool warm = false;
  if (!warm) {
    warm = true;
    sdkOverlays(end);
  }
  constexpr int kOverlays = 60000;
  constexpr int kPerMessage = 7500;
  platform::runtime::LogCapture quiet;
  platform::runtime::ScopedService<platform::net::ImageLoader> images{platform::net::ImageLoader::service(),
                                                                      std::make_shared<IdleImageLoader>()};
  auto root = std::make_shared<platform::ui::View>(platform::ui::Rect(0, 0, 1280, 720));
  auto engine = std::make_shared<otv::OTVOverlayEngine>(root);
  auto player = std::make_shared<otvtest::InertPlayerView>();
  otv::OTVChannel channel;
  channel.timelineEnabled = true;
  channel.container = otv::OTVContainer();
  engine->prepare(channel);
  engine->playerView(*player, otv::OTVPlayerState::playing);
  std::vector<std::vector<otv::OTVOverlay>> messages;
  for (int first = 0; first < kOverlays; first += kPerMessage) {
    auto& records = messages.emplace_back();
    for (int i = first; i < first + kPerMessage; ++i) {
      const std::string number = std::to_string(i);
      records.push_back(otvtest::overlayRecord(
          {.id = "overlay-" + number,
           .hotspot = {.position = {static_cast<double>(i % 10) * 10, static_cast<double>(i / 10 % 10) * 10},
                       .size = {8, 8},
                       .properties = otvtest::HotspotProperties{.href = "https://shop.test/" + number},
                       .imageUrl = "https://img.test/" + number + ".png"}}));
    }
  }
  OverlayTurns turns;
  std::size_t next = 0;
  std::function<void()> add = [&] {
    for (const auto& record : messages[next++]) engine->addOverlayView(record);
    if (next < messages.size()) platform::runtime::RunLoop::main().post(add);
  };
  platform::runtime::RunLoop::main().post(add);
  turns.adds = longestTurn([&] { return next == messages.size(); });
  while (next < messages.size()) g_main_context_iteration(nullptr, TRUE);
  // The layout pass and what else the adds left queued go before the last message.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  bool done = false;
  platform::runtime::RunLoop::main().post([&] {
    end(*engine, *player);
    done = true;
  });
  turns.end = longestTurn([&] { return done; });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  engine.reset();
  return turns;
}

double overlaysAdded() {
  return sdkOverlays([](otv::OTVOverlayEngine&, otvtest::InertPlayerView&) {}).adds;
}

double overlaysRemovedInOneMessage() {
  const auto removeAll = [](otv::OTVOverlayEngine& engine, otvtest::InertPlayerView&) {
    for (int i = 0; i < 60000; ++i) engine.removeOverlayView("overlay-" + std::to_string(i));
  };
  return sdkOverlays(removeAll).end;
}

double overlaysThenStop() {
  const auto stop = [](otv::OTVOverlayEngine& engine, otvtest::InertPlayerView& player) {
    engine.playerView(player, otv::OTVPlayerState::stopped);
  };
  return sdkOverlays(stop).end;
}

// The worst of `kRuns` runs: the longest turn, the largest growth and the most connections.
Run worstOf(const std::function<Run()>& run) {
  Run worst = run();
  for (int i = 1; i < kRuns; ++i) {
    const Run next = run();
    worst.longest = std::max(worst.longest, next.longest);
    if (next.grownMiB) worst.grownMiB = std::max(worst.grownMiB.value_or(0), *next.grownMiB);
    if (next.connections) worst.connections = std::max(worst.connections.value_or(0), *next.connections);
  }
  return worst;
}

}  // namespace

// With arguments, only the cases whose name holds one of them run.
int main(int argc, char** argv) {
  struct Case {
    const char* name;
    std::function<Run()> sdk;
    // Empty where libsoup alone has nothing to meet.
    std::function<Run()> soup;
  };
  const std::vector<Case> cases = {
      {"REST 100 MiB with its length", [] { return sdkRest("huge-100"); }, [] { return soupRest("huge-100"); }},
      {"REST 100 MiB chunked", [] { return sdkRest("streamed-100"); }, [] { return soupRest("streamed-100"); }},
      {"REST 100 MiB gzip-compressed", [] { return sdkRest("gzipped-100"); }, [] { return soupRest("gzipped-100"); }},
      {"REST 500 with 100 MiB", [] { return sdkRest("huge-100-500"); }, [] { return soupRest("huge-100-500"); }},
      {"REST 1 MiB record, decoded", [] { return sdkRest("huge-1"); }, [] { return soupRest("huge-1"); }},
      {"REST 1 MiB of numbers", [] { return sdkRest("numbers-1"); }, [] { return soupRest("numbers-1"); }},
      {"database 100 MiB in one frame", [] { return sdkDatabase("single"); }, [] { return soupDatabase("single"); }},
      {"database endless fragments", [] { return sdkDatabase("fragments"); }, [] { return soupDatabase("fragments"); }},
      {"database endless pieces", [] { return sdkDatabase("pieces"); }, [] { return soupDatabase("pieces"); }},
      {"database 0.94 MiB push, applied", [] { return sdkDatabase("bigpush"); }, [] { return soupDatabase("bigpush"); }},
      {"database 0.94 MiB of numbers", [] { return sdkDatabase("numbers"); }, [] { return soupDatabase("numbers"); }},
      {"database path of 60,000 keys", [] { return sdkDeepPath(); }, [] { return soupDatabase("deeppath", 4); }},
      {"database ping flood, never read", [] { return sdkDatabaseFor("pingflood", kFloodSeconds); },
       [] { return soupDatabase("pingflood", 0, kFloodSeconds); }},
      {"database reset to itself, no hello", [] { return sdkDatabaseFor("resetbefore", kFloodSeconds); }, {}},
      {"overlays 60,000 in 8 messages", [] { return Run(overlaysAdded()); }, {}},
      {"overlays 60,000, removed in one", [] { return Run(overlaysRemovedInOneMessage()); }, {}},
      {"overlays 60,000, then stopped", [] { return Run(overlaysThenStop()); }, {}},
  };
  for (const auto& c : cases) {
    if (argc > 1 && std::none_of(argv + 1, argv + argc, [&](const char* word) { return std::strstr(c.name, word); })) {
      continue;
    }
    const Run sdk = worstOf(c.sdk);
    std::string line = "hostile: " + std::string(c.name);
    line.resize(std::max<std::size_t>(line.size(), 43), ' ');
    char figures[160];
    if (c.soup) {
      const Run soup = worstOf(c.soup);
      std::snprintf(figures, sizeof figures, " longest turn %8.1f ms (SDK) vs %8.1f ms (libsoup alone)", sdk.longest,
                    soup.longest);
      line += figures;
      if (sdk.grownMiB && soup.grownMiB) {
        std::snprintf(figures, sizeof figures, "; memory %+.1f MiB (SDK) vs %+.1f MiB (libsoup alone)", *sdk.grownMiB,
                      *soup.grownMiB);
        line += figures;
      }
    } else {
      std::snprintf(figures, sizeof figures, " longest turn %8.1f ms (SDK)", sdk.longest);
      line += figures;
      if (sdk.grownMiB) {
        std::snprintf(figures, sizeof figures, "; memory %+.1f MiB", *sdk.grownMiB);
        line += figures;
      }
      if (sdk.connections) {
        std::snprintf(figures, sizeof figures, "; %d connections in %.0f s", *sdk.connections, kFloodSeconds);
        line += figures;
      }
    }
    std::printf("%s; goal <= 100 ms%s\n", line.c_str(), sdk.longest <= 100 ? "" : "  MISSED");
    std::fflush(stdout);
  }
  return 0;
}
