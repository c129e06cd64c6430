/*
 * Measures how long the default GLib main context is held while a case runs, and sums runs up into
 * printed rows. longestTurn turns the loop itself, with a 1 ms timer recording the largest gap
 * between its firings. longestTurnWatchingMemory adds a 5 ms resident-memory sampler on top of it.
 * worstOf repeats a case and keeps the maxima, and printTurns formats one line from them. The two
 * peers are function-local statics, so each starts on first call and serves every later case, and
 * soupSendAndRead times libsoup alone reading a body whole.
 */
#include "bench/hostile/Common.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "support/ResidentMemory.h"

namespace otvbench {

double residentMiB() { return static_cast<double>(otvtest::residentBytes()) / 1048576.0; }

double longestTurn(const std::function<bool()>& done, double seconds) {
  // Lives on this frame; the timer is removed before returning, so its pointer never outlives it.
  struct Watch {
    gint64 last = g_get_monotonic_time();
    gint64 longest = 0;
  } watch;
  // A gap between firings longer than 1 ms means other work held the loop. Firings at 0 ms and 140
  // ms give 140000 µs, so the result is 140.0 ms.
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
  // The stretch after the last firing counts too, since the final iteration may have been the
  // longest hold.
  watch.longest = std::max(watch.longest, g_get_monotonic_time() - watch.last);
  // Microseconds to milliseconds.
  return static_cast<double>(watch.longest) / 1000.0;
}

double longestTurnWatchingMemory(const std::function<bool()>& done, std::size_t before, std::size_t& growth,
                                 double seconds) {
  // The baseline and where to keep the growth.
  std::pair<std::size_t, std::size_t*> state(before, &growth);
  const guint sample = g_timeout_add(
      5,
      [](gpointer data) -> gboolean {
        auto* state = static_cast<std::pair<std::size_t, std::size_t*>*>(data);
        const std::size_t now = otvtest::residentBytes();
        // Subtracts only when above the baseline, so shrinking memory neither wraps the unsigned
        // difference nor counts.
        if (now > state->first) *state->second = std::max(*state->second, now - state->first);
        return G_SOURCE_CONTINUE;
      },
      &state);
  // The sampler is dispatched by the same loop, so its samples fall between turns.
  const double longest = longestTurn(done, seconds);
  g_source_remove(sample);
  const std::size_t now = otvtest::residentBytes();
  // One last sample after the loop stops.
  if (now > before) growth = std::max(growth, now - before);
  return longest;
}

Run worstOf(const std::function<Run()>& run) {
  Run worst = run();
  for (int i = 1; i < kRuns; ++i) {
    const Run next = run();
    worst.longest = std::max(worst.longest, next.longest);
    // A figure is kept only from runs that gave one; value_or(0) covers a first run that had none.
    if (next.grownMiB) worst.grownMiB = std::max(worst.grownMiB.value_or(0), *next.grownMiB);
    if (next.connections) worst.connections = std::max(worst.connections.value_or(0), *next.connections);
  }
  return worst;
}

void printTurns(const char* name, const Run& sdk, const std::optional<Run>& soup) {
  std::string line = "hostile: " + std::string(name);
  // Padded to 43 columns so the figures of every row line up.
  line.resize(std::max<std::size_t>(line.size(), 43), ' ');
  char figures[160];
  if (soup) {
    std::snprintf(figures, sizeof figures, " longest turn %8.1f ms (SDK) vs %8.1f ms (libsoup alone)", sdk.longest,
                  soup->longest);
    line += figures;
    if (sdk.grownMiB && soup->grownMiB) {
      std::snprintf(figures, sizeof figures, "; memory %+.1f MiB (SDK) vs %+.1f MiB (libsoup alone)", *sdk.grownMiB,
                    *soup->grownMiB);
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
  // Only the SDK's turn is judged against the goal; libsoup's never marks a row MISSED.
  std::printf("%s; goal <= 100 ms%s\n", line.c_str(), sdk.longest <= 100 ? "" : "  MISSED");
  std::fflush(stdout);
}

otvtest::LoopbackPeer& restPeer() {
  // Made on first call and kept until exit.
  static otvtest::LoopbackPeer peer("rest/server.py");
  return peer;
}

otvtest::LoopbackPeer& databasePeer() {
  static otvtest::LoopbackPeer peer("rtdb_hostile/server.py");
  return peer;
}

double soupSendAndRead(SoupMessage* message) {
  SoupSession* session = soup_session_new();
  bool done = false;
  soup_session_send_and_read_async(
      session, message, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Errors are dropped; a failed read ends the case just as a finished one does.
        GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
        if (body) g_bytes_unref(body);
        *static_cast<bool*>(data) = true;
      },
      &done);
  // longestTurn stops timing after kGiveUpSeconds, but the loop below keeps turning until the
  // callback ran, so the message and session are not freed while the read is pending.
  const double longest = longestTurn([&] { return done; });
  while (!done) g_main_context_iteration(nullptr, TRUE);
  // The message was handed over by the caller and is released here.
  g_object_unref(message);
  g_object_unref(session);
  return longest;
}

}  // namespace otvbench
