#pragma once

#include <array>
#include <optional>
#include <string>

#include "Platform/Foundation/RawValue.h"

namespace platform::net {

/// The kind of connection over which the network is reachable.
enum class ConnectionKind { ethernetOrWiFi, cellular };

/// Case names only (for log lines).
constexpr std::array<foundation::EnumCase<ConnectionKind>, 2> enumCases(ConnectionKind) {
  return {{{ConnectionKind::ethernetOrWiFi, "ethernetOrWiFi", "ethernetOrWiFi"},
           {ConnectionKind::cellular, "cellular", "cellular"}}};
}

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

  /// Case names only (for log lines).
  friend constexpr std::array<foundation::EnumCase<State>, 3> enumCases(State) {
    return {{{State::undetermined, "undetermined", "undetermined"},
             {State::notReachable, "notReachable", "notReachable"},
             {State::reachable, "reachable", "reachable"}}};
  }
};

}  // namespace platform::net
