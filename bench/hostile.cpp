// The longest turn of the main loop while the SDK meets hostile answers from real loopback peers,
// beside the same answers met by libsoup alone (its session reading a body whole; its websocket
// with the 64 MiB message limit the SDK's transport used to set), against the goal of 100 ms:
// - REST (peers/rest): 100 MiB with its length, chunked, gzip-compressed and under a 500; a
//   record of exactly 1 MiB with 58,000 values, which is read and decoded (the JSON work an
//   accepted body may cost); 1 MiB of half a million numbers, refused for its values;
// - realtime database (peers/rtdb_hostile): 100 MiB in one frame, fragments that never end,
//   the protocol's pieces that never end; a push just under 1 MiB with 52,000 values, which is
//   read and applied; one of 330,000 numbers, refused for its values; two pushes at a path of
//   60,000 keys, refused for their depth, then an ordinary one; a flood of pings from a server
//   reading nothing meanwhile, for 5 s (libsoup: until the server stops after 8 s, libsoup not
//   leaving its read before), with the growth of the process's resident memory; resets naming the
//   server itself in place of its hello, for 5 s, with the connections made (no peer: libsoup has
//   no such protocol); the hello again 300 times a second on one socket, nothing answered, for
//   5 s, with the growth of resident memory and the connections made.
// - overlays: 60,000 records reaching the overlay engine in eight messages of 7,500 (one turn
//   each, as the database service reports a message's children); then, in one more turn, all of
//   them taken away (one message), or the player stopping. The engine's own work: the database's
//   reading of the messages is in the rows above. No library does this work: these rows have no
//   peer.
// - pictures (a picture server in this process, on a thread of its own): a GIF whose first frame
//   follows 2 MiB and 15 MB of one-byte comment sub-blocks; a PNG and a JPEG of 4096x4096; forty
//   views given forty such PNGs. Beside them, gdk-pixbuf loading the same bytes on the main loop
//   alone, as they arrive (its pictures kept, as views keep theirs; given up after 120 s like the
//   SDK's); each picture row also shows how far the process grew (resident memory) while it ran
//   and the time until the last picture was in, the slowest of its three runs.
// - redirects (two servers in this process, on threads of their own, redirecting to each other
//   without end): a POST with a write key, as the analytics client sends, until the client gives
//   up; also how often the key reached the second origin.
// - streams (a playlist server in this process, on a thread of its own): the player on a variant
//   of one 3 MiB tag line of bare "URI=" attributes, until the item fails on its missing segment;
//   the player stopped 0.5 s into the fetch of a variant that comes a line every 50 ms; the player
//   on a variant of a million segments (16,000,064 bytes, refused for its segments) and on one of
//   100,000 (the most a playlist may list), each segment answering 404, until the item fails and
//   its pipeline is freed, with the growth of resident memory and what of it the process still
//   held then. No peer.
// - a web page (on a private X display): the YouTube player view's page flooding for 5 s, an
//   address of 3.9 MB ten times a second and 16,000 state changes, timed from the page's first
//   event (its load is not the work this row looks at), with the growth of resident
//   memory meanwhile and what is left of it a second after the view is released; beside a bare
//   WebKitGTK view whose page posts the same on a message channel of its own, each message read
//   as a handler usually does (hostile/PageFlood.cpp).
// A case ends when the SDK has refused or taken the answer, and for libsoup when it has read it,
// refused it, or after 10 s. Each case runs three times; the longest turn of the three is shown,
// and the largest growth. `bench_hostile WORD...` runs the cases whose name holds one of the words.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bench/hostile/PageFlood.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Transport.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Net/NetworkImageLoader.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/View.h"
#include "Services/API/OTVNetworkingService.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "support/HostSettings.h"
#include "support/InertPlayerView.h"
#include "support/LoopbackPeer.h"
#include "support/OverlayRecords.h"
#include "support/ResidentMemory.h"
#include "support/SendAndWait.h"
#include "support/ThreadedHttpServer.h"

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

using otvtest::residentBytes;
double residentMiB() { return static_cast<double>(residentBytes()) / 1048576.0; }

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

// libsoup alone sending `message` (which it takes) in a session of its own and reading the body
// whole: the longest turn meanwhile.
double soupSendAndRead(SoupMessage* message) {
  SoupSession* session = soup_session_new();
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

double soupRest(const std::string& id) {
  return soupSendAndRead(soup_message_new("GET", (restPeer().baseUrl() + "/channels/" + id).c_str()));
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

// --- pictures ---

using Bytes = std::vector<std::uint8_t>;

// A GIF of one 4x2 frame that follows `bytes` of one-byte comment sub-blocks.
Bytes gifAfterComments(std::size_t bytes) {
  const Bytes head = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0xf1, 0x00, 0x00, 0xff, 0x00, 0x00,
                      0x00, 0x00, 0xff, 0x00, 0xff, 0x00, 0x00, 0x00, 0x00};
  const Bytes frame = {0x2c, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x05, 0x04,
                       0x98, 0x10, 0x60, 0x52, 0x00, 0x3b};
  Bytes out = head;
  out.reserve(bytes + 64);
  out.insert(out.end(), {0x21, 0xfe});
  for (std::size_t i = 0; i < bytes / 2; ++i) out.insert(out.end(), {1, 'x'});
  out.push_back(0);
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

// A 4096x4096 picture of one colour with a little noise, as a PNG (about 70 KB) or a JPEG.
Bytes bigPicture(const char* type) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4096, 4096);
  gdk_pixbuf_fill(pixbuf, 0x3080c0ff);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int i = 0; i < 64; ++i) pixels[static_cast<std::size_t>(i) * 262147 % (4096u * 4096u * 3u)] = 0xff;
  gchar* buffer = nullptr;
  gsize size = 0;
  if (std::string(type) == "png") {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, "compression", "9", nullptr);
  } else {
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "80", nullptr);
  }
  Bytes bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

// Serves each picture at /<name>/<anything>, on a thread of its own.
class PictureServer {
 public:
  PictureServer()
      : server_("pictures", [this](SoupServerMessage* message, const std::string& path) {
          const std::string name = path.substr(1, path.find('/', 1) - 1);
          std::lock_guard<std::mutex> lock(mutex_);
          auto it = pictures_.find(name);
          if (it == pictures_.end()) {
            otvtest::ThreadedHttpServer::respondStatus(message, 404);
            return;
          }
          otvtest::ThreadedHttpServer::respond(message, "application/octet-stream",
                                               std::string(it->second.begin(), it->second.end()));
        }) {}
  void add(const std::string& name, Bytes bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    pictures_[name] = std::move(bytes);
  }
  std::string url(const std::string& name, int index = 0) const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/" + name + "/" + std::to_string(index);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Bytes> pictures_;
  otvtest::ThreadedHttpServer server_;
};

PictureServer& pictureServer() {
  static PictureServer* server = [] {
    auto* made = new PictureServer;
    made->add("gif-2MiB", gifAfterComments(2u << 20));
    made->add("gif-15MB", gifAfterComments(15'000'000));
    made->add("png-4096", bigPicture("png"));
    made->add("jpeg-4096", bigPicture("jpeg"));
    return made;
  }();
  return *server;
}

// `longestTurn`, and the most the resident memory grew over `before` meanwhile (sampled every 5 ms).
double longestTurnWatchingMemory(const std::function<bool()>& done, std::size_t before, std::size_t& growth,
                                 double seconds) {
  std::pair<std::size_t, std::size_t*> state(before, &growth);
  const guint sample = g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<std::pair<std::size_t, std::size_t*>*>(data);
        const std::size_t now = residentBytes();
        if (now > state->first) *state->second = std::max(*state->second, now - state->first);
        return G_SOURCE_CONTINUE;
      },
      &state);
  const double longest = longestTurn(done, seconds);
  g_source_remove(sample);
  const std::size_t now = residentBytes();
  if (now > before) growth = std::max(growth, now - before);
  return longest;
}

struct PictureFigures {
  double longest = 0;
  std::size_t growth = 0;
  int shown = 0;
  double seconds = 0;  // until the last picture was in (or refused)
};

// The SDK's loader puts `count` pictures from `name` into as many views.
PictureFigures sdkPictures(const std::string& name, int count) {
  platform::runtime::LogCapture quiet;
  const std::size_t before = residentBytes();
  PictureFigures figures;
  {
    platform::net::NetworkImageLoader loader;
    std::vector<std::shared_ptr<platform::ui::ImageView>> views;
    int ended = 0;
    for (int i = 0; i < count; ++i) {
      views.push_back(std::make_shared<platform::ui::ImageView>());
      loader.setImage(views.back(), platform::foundation::Url::parse(pictureServer().url(name, i)),
                      [&](std::optional<platform::ui::Image>, std::optional<platform::runtime::Error>) { ++ended; });
    }
    const gint64 start = g_get_monotonic_time();
    figures.longest = longestTurnWatchingMemory([&] { return ended == count; }, before, figures.growth, 120);
    figures.seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
    for (const auto& view : views) figures.shown += view->image() ? 1 : 0;
  }
  return figures;
}

// gdk-pixbuf alone: libsoup reads each body on the main loop in 64 KiB pieces, and each piece goes
// to the picture's loader as it arrives; the pictures are kept until all are in.
PictureFigures pixbufPictures(const std::string& name, int count) {
  struct Load {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    SoupMessage* message = nullptr;
    GInputStream* stream = nullptr;
    bool done = false;
    bool failed = false;
  };
  const std::size_t before = residentBytes();
  // As many connections as pictures, so no picture waits for another's connection.
  SoupSession* session = soup_session_new_with_options("max-conns", count + 2, "max-conns-per-host", count + 2, nullptr);
  std::vector<std::unique_ptr<Load>> loads;
  struct Reader {
    static void read(GObject* source, GAsyncResult* result, gpointer data) {
      auto* load = static_cast<Load*>(data);
      GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
      gsize size = 0;
      const auto* piece = bytes ? static_cast<const guchar*>(g_bytes_get_data(bytes, &size)) : nullptr;
      if (size == 0 || load->failed) {
        gdk_pixbuf_loader_close(load->loader, nullptr);
        // Closed, the connection serves the next picture (read to its end) or goes.
        g_input_stream_close(load->stream, nullptr, nullptr);
        load->done = true;
      } else {
        if (!gdk_pixbuf_loader_write(load->loader, piece, size, nullptr)) load->failed = true;
        g_input_stream_read_bytes_async(load->stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &Reader::read, load);
      }
      if (bytes) g_bytes_unref(bytes);
    }
    static void sent(GObject* source, GAsyncResult* result, gpointer data) {
      auto* load = static_cast<Load*>(data);
      load->stream = soup_session_send_finish(SOUP_SESSION(source), result, nullptr);
      if (!load->stream) {
        load->done = true;
        return;
      }
      g_input_stream_read_bytes_async(load->stream, 64 * 1024, G_PRIORITY_DEFAULT, nullptr, &Reader::read, load);
    }
  };
  for (int i = 0; i < count; ++i) {
    loads.push_back(std::make_unique<Load>());
    loads.back()->message = soup_message_new("GET", pictureServer().url(name, i).c_str());
    soup_session_send_async(session, loads.back()->message, G_PRIORITY_DEFAULT, nullptr, &Reader::sent,
                            loads.back().get());
  }
  PictureFigures figures;
  auto allDone = [&] {
    return std::all_of(loads.begin(), loads.end(), [](const auto& load) { return load->done; });
  };
  const gint64 start = g_get_monotonic_time();
  figures.longest = longestTurnWatchingMemory(allDone, before, figures.growth, 120);
  figures.seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
  // A case given up on still ends its reads before its loads go.
  while (!allDone()) {
    for (auto& load : loads) load->failed = true;
    g_main_context_iteration(nullptr, TRUE);
  }
  for (auto& load : loads) {
    if (gdk_pixbuf_loader_get_pixbuf(load->loader)) ++figures.shown;
    g_object_unref(load->loader);
    if (load->stream) g_object_unref(load->stream);
    g_object_unref(load->message);
  }
  g_object_unref(session);
  return figures;
}

// The worst of `kRuns` runs of a picture case: the longest turn, the most growth and time; the
// pictures shown in the last run.
PictureFigures worstPictures(PictureFigures (*run)(const std::string&, int), const std::string& name, int count) {
  PictureFigures worst;
  for (int i = 0; i < kRuns; ++i) {
    const PictureFigures next = run(name, count);
    worst.longest = std::max(worst.longest, next.longest);
    worst.growth = std::max(worst.growth, next.growth);
    worst.shown = next.shown;
    worst.seconds = std::max(worst.seconds, next.seconds);
  }
  return worst;
}

// --- streams ---

// Serves HLS playlists on a thread of its own: /wide/ a master naming a variant of one tag line
// of 2 MiB of bare "URI=" attributes, one quote and 1 MiB of letters (the source's rewriting of it
// took minutes when each attribute was searched to the line's end); /slow/ a master naming a
// variant that comes a line every 50 ms for a minute. Segments answer 404: the rows look at the
// playlists' work, and the item ends there.
class PlaylistServer {
 public:
  PlaylistServer()
      : wide_(widePlaylist()),
        million_(manySegments(1000000)),
        bound_(manySegments(platform::media::kMostPlaylistSegments)),
        server_("playlists", [this](SoupServerMessage* message, const std::string& path) { answer(message, path); }) {}
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  int asked(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_[path];
  }

 private:
  static std::string widePlaylist() {
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-OTV-WIDE:";
    while (playlist.size() < (2u << 20)) playlist += "URI=";
    playlist += '"' + std::string(1u << 20, 'a') + "\n";
    return playlist + "#EXTINF:2,\n/segment.ts\n#EXT-X-ENDLIST\n";
  }

  // `count` segments of 16 bytes each: a million come to 16,000,064 bytes, just under the 16 MiB
  // bound.
  static std::string manySegments(std::size_t count) {
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    playlist.reserve(64 + count * 16);
    for (std::size_t i = 0; i < count; ++i) playlist += "#EXTINF:2,\ns.ts\n";
    return playlist + "#EXT-X-ENDLIST\n";
  }

  void answer(SoupServerMessage* message, const std::string& path) {
    constexpr const char* kType = "application/vnd.apple.mpegurl";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++asked_[path];
    }
    if (path == "/wide/master.m3u8" || path == "/slow/master.m3u8" || path == "/million/master.m3u8" ||
        path == "/bound/master.m3u8")
      return otvtest::ThreadedHttpServer::respond(message, kType,
                                                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nvariant.m3u8\n");
    if (path == "/wide/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, wide_);
    if (path == "/million/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, million_);
    if (path == "/bound/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, bound_);
    if (path != "/slow/variant.m3u8") return otvtest::ThreadedHttpServer::respondStatus(message, 404);
    otvtest::ThreadedHttpServer::respondDribbling(message);
  }

  const std::string wide_;
  const std::string million_;
  const std::string bound_;
  std::mutex mutex_;
  std::map<std::string, int> asked_;
  otvtest::ThreadedHttpServer server_;
};

PlaylistServer& playlistServer() {
  static auto* server = new PlaylistServer;
  return *server;
}

// The player on the wide playlist, from the play until the item failed (its segment is missing).
// Also how long that took.
Run widePlaylist(double& seconds) {
  platform::runtime::LogCapture quiet;
  platform::media::GStreamerMediaPlayer player;
  const gint64 began = g_get_monotonic_time();
  player.replaceCurrentItem(playlistServer().url("/wide/master.m3u8"));
  player.play();
  const double longest = longestTurn([&] { return player.error().has_value(); }, 60);
  seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
  return Run(longest);
}

// What the player on a playlist of many segments came to: the longest turn from the play until
// the item failed and on until its pipeline was freed, how long the failure took, how far the
// process grew meanwhile and how much of that it still held once the pipeline was freed.
struct ManySegmentsFigures {
  double longest = 0;
  double seconds = 0;
  std::size_t peak = 0;
  double heldMiB = 0;
};

ManySegmentsFigures manySegments(const std::string& master) {
  platform::runtime::LogCapture quiet;
  ManySegmentsFigures figures;
  PlaylistServer& server = playlistServer();
  platform::media::GStreamerMediaPlayer player;
  const std::size_t before = residentBytes();
  const gint64 began = g_get_monotonic_time();
  player.replaceCurrentItem(server.url(master));
  player.play();
  figures.longest =
      longestTurnWatchingMemory([&] { return player.error().has_value(); }, before, figures.peak, 60);
  figures.seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
  player.replaceCurrentItem(std::nullopt);
  // The failed item's pipeline is freed on the teardown thread while the loop turns.
  figures.longest = std::max(figures.longest, longestTurn([] { return platform::media::PipelineTeardown::waitUntilIdle(0); }, 30));
  figures.heldMiB = (double(residentBytes()) - double(before)) / 1048576.0;
  return figures;
}

// The player on the slow playlist, stopped 0.5 s after the variant was asked for; the turns from
// the play to the stop's return.
Run stoppedDuringFetch() {
  platform::runtime::LogCapture quiet;
  platform::media::GStreamerMediaPlayer player;
  PlaylistServer& server = playlistServer();
  const int before = server.asked("/slow/variant.m3u8");
  player.replaceCurrentItem(server.url("/slow/master.m3u8"));
  player.play();
  gint64 askedAt = 0;
  bool stopped = false;
  const double longest = longestTurn([&] {
    if (askedAt == 0 && server.asked("/slow/variant.m3u8") > before) askedAt = g_get_monotonic_time();
    if (askedAt != 0 && !stopped && g_get_monotonic_time() - askedAt > G_USEC_PER_SEC / 2) {
      player.replaceCurrentItem(std::nullopt);
      stopped = true;
    }
    return stopped;
  });
  return Run(longest);
}

// --- redirects ---

// Two origins (servers on two ports, each on a thread of its own) that redirect to each other
// without end: /hop/<n> answers 302 with Location: the other's /hop/<n+1>. Each counts the
// requests that reach it carrying an Authorization header.
class BouncingServers {
 public:
  BouncingServers()
      : first_("bounce-a", [this](SoupServerMessage* message, const std::string& path) { answer(message, path, 0); }),
        second_("bounce-b", [this](SoupServerMessage* message, const std::string& path) { answer(message, path, 1); }) {
  }
  std::string url(int server, int hop) const {
    return "http://127.0.0.1:" + std::to_string((server ? second_ : first_).port()) + "/hop/" + std::to_string(hop);
  }
  int withCredential(int server) const { return credentials_[server].load(); }
  int requests() const { return requests_[0].load() + requests_[1].load(); }

 private:
  void answer(SoupServerMessage* message, const std::string& path, int server) {
    ++requests_[server];
    if (soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Authorization")) {
      ++credentials_[server];
    }
    const int hop = path.starts_with("/hop/") ? std::atoi(path.c_str() + 5) : 0;
    soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                 url(1 - server, hop + 1).c_str());
    soup_server_message_set_status(message, SOUP_STATUS_FOUND, nullptr);
  }

  std::atomic<int> credentials_[2] = {0, 0};
  std::atomic<int> requests_[2] = {0, 0};
  otvtest::ThreadedHttpServer first_;
  otvtest::ThreadedHttpServer second_;
};

BouncingServers& bouncingServers() {
  static auto* servers = new BouncingServers;
  return *servers;
}

// The SDK's client posting an upload with a write key, as the analytics client does, into the
// bounce until it gives up.
Run sdkBounce() {
  platform::runtime::LogCapture quiet;
  platform::net::SoupHttpClient client;
  platform::net::HttpRequest request;
  request.method = platform::net::HttpMethod::post;
  request.url = bouncingServers().url(0, 0);
  request.headers = {{"Authorization", "secret-write-key"}};
  request.body = platform::net::HttpBody{"application/json", "{}"};
  bool done = false;
  auto task = client.send(request, [&](const platform::net::HttpResult&) { done = true; });
  return Run(longestTurn([&] { return done; }));
}

// libsoup alone, following the redirects itself.
Run soupBounce() {
  SoupMessage* message = soup_message_new("POST", bouncingServers().url(0, 0).c_str());
  soup_message_headers_append(soup_message_get_request_headers(message), "Authorization", "secret-write-key");
  GBytes* body = g_bytes_new_static("{}", 2);
  soup_message_set_request_body_from_bytes(message, "application/json", body);
  g_bytes_unref(body);
  return Run(soupSendAndRead(message));
}

// The redirect row: the longest turn of the worst run, and how many requests reached the second
// origin carrying the write key, over all runs.
void runRedirectCases(const std::function<bool(const char*)>& wanted) {
  constexpr const char* kName = "REST endless redirects, 2 origins";
  if (!wanted(kName)) return;
  BouncingServers& servers = bouncingServers();
  // The process's first libsoup session pays a set-up of its own (about 30 ms in one turn, whichever
  // client comes first), which the rows above pay when all rows run: an untimed run of each first.
  sdkBounce();
  soupBounce();
  const int leakedBefore = servers.withCredential(1);
  const int requestsBefore = servers.requests();
  const Run sdk = worstOf(sdkBounce);
  const int sdkLeaked = servers.withCredential(1) - leakedBefore;
  const int sdkRequests = servers.requests() - requestsBefore;
  const Run soup = worstOf(soupBounce);
  const int soupLeaked = servers.withCredential(1) - leakedBefore - sdkLeaked;
  const int soupRequests = servers.requests() - requestsBefore - sdkRequests;
  std::printf("hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (libsoup alone); goal <= 100 ms%s; "
              "%d vs %d requests in %d runs, the write key sent to the other origin %d times vs %d\n",
              kName, sdk.longest, soup.longest, sdk.longest <= 100 ? "" : "  MISSED", sdkRequests, soupRequests, kRuns,
              sdkLeaked, soupLeaked);
  std::fflush(stdout);
}

// The stream rows, each the worst of `kRuns` runs.
void runStreamCases(const std::function<bool(const char*)>& wanted) {
  if (wanted("stream: 3 MiB playlist line of bare URI=")) {
    double worstSeconds = 0;
    const Run worst = worstOf([&] {
      double seconds = 0;
      const Run run = widePlaylist(seconds);
      worstSeconds = std::max(worstSeconds, seconds);
      return run;
    });
    std::printf("hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s; item failed on its segment in %.2f s\n",
                "stream: 3 MiB playlist line of bare URI=", worst.longest, worst.longest <= 100 ? "" : "  MISSED",
                worstSeconds);
    std::fflush(stdout);
  }
  struct ManySegmentsCase {
    const char* name;
    const char* master;
  };
  for (const ManySegmentsCase& c : {ManySegmentsCase{"stream: a million segments, each 404", "/million/master.m3u8"},
                                    ManySegmentsCase{"stream: 100,000 segments, each 404", "/bound/master.m3u8"}}) {
    if (!wanted(c.name)) continue;
    // What GStreamer keeps after its first pipeline (its plugins, their tables) is no item's: one
    // run before the measured ones, the first time.
    static const bool warm = (manySegments(c.master), true);
    (void)warm;
    ManySegmentsFigures worst;
    for (int run = 0; run < kRuns; ++run) {
      const ManySegmentsFigures next = manySegments(c.master);
      worst.longest = std::max(worst.longest, next.longest);
      worst.seconds = std::max(worst.seconds, next.seconds);
      worst.peak = std::max(worst.peak, next.peak);
      worst.heldMiB = std::max(worst.heldMiB, next.heldMiB);
    }
    std::printf("hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s; item failed in %.2f s; memory grew "
                "%.1f MiB, held %+.1f MiB once its pipeline was freed\n",
                c.name, worst.longest, worst.longest <= 100 ? "" : "  MISSED", worst.seconds, worst.peak / 1048576.0,
                worst.heldMiB);
    std::fflush(stdout);
  }
  if (wanted("stream: stopped during a playlist's fetch")) {
    const Run worst = worstOf(stoppedDuringFetch);
    std::printf("hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s\n",
                "stream: stopped during a playlist's fetch", worst.longest, worst.longest <= 100 ? "" : "  MISSED");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // With arguments, only the cases whose name holds one of them run.
  auto wanted = [&](const char* name) {
    return argc <= 1 || std::any_of(argv + 1, argv + argc, [&](const char* word) { return std::strstr(name, word); });
  };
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
      // A hello 300 times a second on one socket, nothing answered.
      {"database repeated hellos", [] { return sdkDatabaseFor("hellos", kFloodSeconds); }, {}},
      {"overlays 60,000 in 8 messages", [] { return Run(overlaysAdded()); }, {}},
      {"overlays 60,000, removed in one", [] { return Run(overlaysRemovedInOneMessage()); }, {}},
      {"overlays 60,000, then stopped", [] { return Run(overlaysThenStop()); }, {}},
  };
  for (const auto& c : cases) {
    if (!wanted(c.name)) continue;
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
  struct PictureCase {
    const char* name;
    std::string picture;
    int count;
  };
  const std::vector<PictureCase> pictures = {
      {"picture: GIF after 2 MiB of comments", "gif-2MiB", 1},
      {"picture: GIF after 15 MB of comments", "gif-15MB", 1},
      {"picture: PNG 4096x4096", "png-4096", 1},
      {"picture: JPEG 4096x4096", "jpeg-4096", 1},
      {"picture: forty PNGs 4096x4096", "png-4096", 40},
  };
  for (const auto& c : pictures) {
    if (!wanted(c.name)) continue;
    const PictureFigures sdk = worstPictures(sdkPictures, c.picture, c.count);
    const PictureFigures pixbuf = worstPictures(pixbufPictures, c.picture, c.count);
    std::printf("hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (gdk-pixbuf on the main loop alone); "
                "goal <= 100 ms%s; memory grew %6.1f MiB vs %6.1f MiB; %d/%d vs %d/%d decoded, in %5.2f s vs %5.2f s\n",
                c.name, sdk.longest, pixbuf.longest, sdk.longest <= 100 ? "" : "  MISSED", sdk.growth / 1048576.0,
                pixbuf.growth / 1048576.0, sdk.shown, c.count, pixbuf.shown, c.count, sdk.seconds, pixbuf.seconds);
    std::fflush(stdout);
  }
  runRedirectCases(wanted);
  runStreamCases(wanted);
  if (wanted("web: page flood")) {
    otvbench::PageFloodRun sdk, webKit;
    for (int i = 0; i < kRuns; ++i) {
      const otvbench::PageFloodRun a = otvbench::sdkPageFlood(), b = otvbench::webKitPageFlood();
      std::printf("hostile: web: page flood, run %d: longest turn %.1f ms (SDK; %.1f ms of work) vs %.1f ms (WebKitGTK "
                  "alone; %.1f ms of work); memory grew %.1f MiB vs %.1f MiB, %.1f MiB vs %.1f MiB left after release\n",
                  i + 1, a.longest, a.work, b.longest, b.work, a.grownMiB, b.grownMiB, a.keptMiB, b.keptMiB);
      sdk = {std::max(sdk.longest, a.longest), std::max(sdk.work, a.work), std::max(sdk.grownMiB, a.grownMiB),
             std::max(sdk.keptMiB, a.keptMiB)};
      webKit = {std::max(webKit.longest, b.longest), std::max(webKit.work, b.work), std::max(webKit.grownMiB, b.grownMiB),
                std::max(webKit.keptMiB, b.keptMiB)};
    }
    std::printf("hostile: %-34s longest turn %8.1f ms (SDK) vs %8.1f ms (WebKitGTK alone); goal <= 100 ms%s; memory grew "
                "%.1f MiB vs %.1f MiB, %.1f MiB vs %.1f MiB left after release\n",
                "web: page flood", sdk.longest, webKit.longest, sdk.longest <= 100 ? "" : "  MISSED", sdk.grownMiB,
                webKit.grownMiB, sdk.keptMiB, webKit.keptMiB);
    std::fflush(stdout);
  }
  return 0;
}
