#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Net/ReachabilityStatus.h"

namespace platform::net {

/// Watches whether a host can be reached.
///
/// After `startListening()` the listener runs on the main run loop once with the first status
/// that is known, then once for every change of status (never twice in a row with the same
/// status). `status()` answers at once, without waiting for the network.
class ReachabilityMonitor {
 public:
  using Listener = std::function<void(const ReachabilityStatus&)>;
  using Factory = std::function<std::shared_ptr<ReachabilityMonitor>(const std::string& host)>;

  virtual ~ReachabilityMonitor() = default;

  /// A monitor backed by GLib's network monitor for `host` (a host name or IP address); null
  /// when `host` is neither. Creating it sends nothing and resolves nothing.
  /// With a factory installed, `create` returns what the factory makes instead.
  static std::shared_ptr<ReachabilityMonitor> create(const std::string& host);
  /// Replaces how `create` makes monitors (tests install fakes); an empty factory restores GLib's.
  static void setFactory(Factory factory);

  /// Replaces the listener; it takes effect for the next report.
  virtual void setListener(Listener listener) = 0;
  /// Starts listening; returns whether listening started (true also when already listening).
  virtual bool startListening() = 0;
  /// Stops listening; no report runs afterwards until listening starts again.
  virtual void stopListening() = 0;
  /// The status now.
  virtual ReachabilityStatus status() const = 0;

  bool isReachable() const { return status().isReachable(); }
};

}  // namespace platform::net
