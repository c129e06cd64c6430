// The realtime database rows: the SDK's database client meeting the database peer's hostile
// namespaces, beside libsoup's websocket alone meeting the same.
#include <libsoup/soup.h>

#include <algorithm>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Net/SoupHttpClient.h"
#include "Platform/Runtime/Log.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/SendAndWait.h"

namespace otvbench {

namespace {

// How many upgrades the database peer answered for `mode`.
int databaseConnections(const std::string& mode) {
  // Asks the peer's statistics endpoint, which counts upgrades per mode.
  platform::net::SoupHttpClient http;
  platform::net::HttpRequest request;
  request.url = databasePeer().baseUrl() + "/__stats";
  const auto stats = platform::foundation::Json::parse(otvtest::sendAndWait(http, request).body, nullptr, false);
  // A body that is not an object holding "connections" counts as 0.
  if (!stats.is_object() || !stats.contains("connections")) return 0;
  // A mode the peer never saw also counts as 0.
  return stats["connections"].value(mode, 0);
}

}  // namespace

Run sdkDatabaseFor(const std::string& mode, double seconds) {
  platform::runtime::LogCapture quiet;
  // Counted before, so the row reports only this run's connections. 12 before and 17 after gives
  // 5.
  const int before = databaseConnections(mode);
  const double resident = residentMiB();
  // The namespace picks which hostile behaviour the peer shows on this connection.
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=" + mode);
  // Observing a child makes the client listen; the callback is empty because these floods have no
  // end to wait for.
  database->root().child("a").observe(platform::database::EventType::value,
                                      [](const platform::database::DataSnapshot&) {});
  // done is never true, so this always runs the full `seconds`.
  Run run = longestTurn([] { return false; }, seconds);
  // The end minus the start, not the peak; it can be negative, which printTurns shows with its
  // sign.
  run.grownMiB = residentMiB() - resident;
  // Released before the second count, so the count is taken with the client closed.
  database.reset();
  run.connections = databaseConnections(mode) - before;
  return run;
}

double sdkDeepPath() {
  platform::runtime::LogCapture quiet;
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=deeppath");
  bool taken = false;
  database->root().child("a").observe(platform::database::EventType::value,
                                      [&](const platform::database::DataSnapshot& snapshot) {
                                        // The case ends only on the value holding "ok"; the
                                        // refused pushes before it never set `taken`.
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
  database->root().child("a").observe(
      platform::database::EventType::value,
      [&](const platform::database::DataSnapshot& snapshot) { taken = snapshot.exists(); });
  // Taken, or refused for its length or its values.
  const double longest = longestTurn([&] {
    // Ends when a captured log line starts with the refusal prefix (rfind at 0 is a starts-with
    // test).
    return taken || std::any_of(log.lines().begin(), log.lines().end(), [](const std::string& line) {
             return line.rfind("Database: refused a message", 0) == 0;
           });
  });
  database.reset();
  return longest;
}

Run soupDatabase(const std::string& mode, int messages, double seconds) {
  struct State {
    bool done = false;
    int wanted = 0;
    int messages = 0;
    SoupWebsocketConnection* connection = nullptr;
  } state;
  // 0 disables the message count, leaving only size and close to end the case.
  state.wanted = messages;
  const double resident = residentMiB();
  SoupSession* session = soup_session_new();
  SoupMessage* message = soup_message_new(
      "GET", ("ws://127.0.0.1:" + std::to_string(databasePeer().port()) + "/.ws?v=5&ns=" + mode).c_str());
  soup_session_websocket_connect_async(
      session, message, nullptr, nullptr, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* state = static_cast<State*>(data);
        state->connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
        if (!state->connection) {
          state->done = true;
          return;
        }
        // 64 MiB: messages of 34 MB and 30 MiB are read in full, while the 100 MiB frame is over
        // it.
        soup_websocket_connection_set_max_incoming_payload_size(state->connection, 64ull * 1024 * 1024);
        g_signal_connect(state->connection, "message",
                         G_CALLBACK(+[](SoupWebsocketConnection*, gint, GBytes* bytes, gpointer data) {
                           auto* state = static_cast<State*>(data);
                           ++state->messages;
                           // With `wanted` set, the case ends after that many messages, whatever
                           // their sizes.
                           const bool enough = state->wanted > 0 && state->messages >= state->wanted;
                           // Any single message over 100,000 bytes counts as the hostile answer
                           // read.
                           if (g_bytes_get_size(bytes) > 100000 || enough) {
                             state->done = true;
                           }
                         }),
                         state);
        // A close, by either side, also ends the case.
        g_signal_connect(state->connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) {
                           static_cast<State*>(data)->done = true;
                         }),
                         state);
      },
      &state);
  // With `seconds`, a fixed stretch for floods without an end; otherwise until `done`, or the
  // give-up time.
  Run run = seconds > 0 ? longestTurn([] { return false; }, seconds) : longestTurn([&] { return state.done; });
  // Growth is only measured over the fixed stretches.
  if (seconds > 0) run.grownMiB = residentMiB() - resident;
  if (state.connection) {
    // Handlers are disconnected before the unref, so no later signal reaches `state`, which ends
    // with this frame.
    g_signal_handlers_disconnect_by_data(state.connection, &state);
    g_object_unref(state.connection);
  }
  g_object_unref(message);
  g_object_unref(session);
  return run;
}

}  // namespace otvbench
