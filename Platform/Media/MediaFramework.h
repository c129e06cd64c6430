#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform::media {

/// GStreamer's start-up, once per process, off the main loop.
///
/// Starting GStreamer reads its plugin registry; without a usable registry cache (a first run, a
/// cache that cannot be written) it scans every plugin first, which takes seconds. `start` runs it,
/// with the registration of the player's stream source, on a thread of its own, so the main loop
/// keeps turning meanwhile; `whenReady` hands the end of it to the main loop. Should the system
/// refuse that thread, the start-up runs within `start` on the calling thread instead (one console
/// line says the thread could not start).
///
/// While the process exits, its exit sequence (MediaExit.h) waits (bounded) for a start-up still
/// under way: it loads libraries, which must not happen once the process's libraries end.
///
/// Main thread only, except where said.
class MediaFramework {
 public:
  /// Begins the start-up, unless it began already.
  static void start();
  /// True once the start-up ended (then `error` holds its outcome).
  static bool isReady();
  /// Why GStreamer cannot be used, or nothing. Only once ready.
  static const std::optional<std::string>& error();
  /// Begins the start-up if needed and calls `ready` on the main loop (GLib's default main
  /// context) once it ended: later, never within this call, even when it ended already.
  static void whenReady(std::function<void()> ready);

  /// Waits at most until `deadline` for a start-up's thread still running; whether none runs.
  /// Any thread.
  static bool finishForExit(std::chrono::steady_clock::time_point deadline);
};

}  // namespace platform::media
