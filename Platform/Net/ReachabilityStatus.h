#pragma once

#include <optional>
#include <string>

namespace platform::net {

/// The kind of connection over which the network is reachable.
enum class ConnectionKind { ethernetOrWiFi, cellular };

/// Whether a host can be reached: not yet known, not reachable, or reachable over a kind of
/// connection.
struct ReachabilityStatus {
  enum class State { undetermined, notReachable, reachable };

  State state = State::undetermined;
  /// Present exactly when reachable.
  std::optional<ConnectionKind> connection;

  static ReachabilityStatus undetermined() { return {}; }
  static ReachabilityStatus notReachable() { return {State::notReachable, std::nullopt}; }
  static ReachabilityStatus reachable(ConnectionKind kind) { return {State::reachable, kind}; }

  bool isReachable() const { return state == State::reachable; }

  /// Text for log lines: "undetermined", "notReachable", "reachable(ethernetOrWiFi)",
  /// "reachable(cellular)".
  std::string text() const;

  friend bool operator==(const ReachabilityStatus&, const ReachabilityStatus&) = default;
};

}  // namespace platform::net
