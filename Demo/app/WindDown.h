#pragma once

namespace demo {

/// How long the demo app's end waits, after the player stops, for what still goes to the backend.
///
/// While the backend answers, the app gives the presence record's removal `kPresenceSeconds` to
/// go out, then what its insight still holds at most `kFlushSeconds`. A backend that stops
/// meanwhile (Ctrl-C in a terminal stops it with the app) ends either wait as its process ends
/// (BackendWatch), or at the next check, every `kProbeSeconds`, of one that closes idle
/// connections. The SDK's own exit comes after that (MediaExit.h).
struct WindDown {
  static constexpr double kPresenceSeconds = 1.0;
  static constexpr double kFlushSeconds = 5.0;
  static constexpr double kProbeSeconds = 0.1;
};

}  // namespace demo
