#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Platform/Net/ReachabilityStatus.h"
#include "Platform/Runtime/Service.h"

namespace platform::net {

/// Watches whether a host can be reached.
///
/// After `startListening()` the listener runs on the main run loop once with the first status
/// that is known, then once for every change of status (never twice in a row with the same
/// status). `status()` answers at once, without waiting for the network: `undetermined` while the
/// monitor does not know yet (it never guesses), so a caller that needs an answer waits for the
/// listener's first report.
class ReachabilityMonitor {
 public:
  using Listener = std::function<void(const ReachabilityStatus&)>;
  using Factory = std::function<std::shared_ptr<ReachabilityMonitor>(const std::string& host)>;

  virtual ~ReachabilityMonitor() = default;

  /// A monitor for `host`, made by the installed factory. The default factory makes one backed
  /// by GLib's network monitor when `host` is a host name or IP address, else null; making it
  /// sends nothing and resolves nothing.
  static std::shared_ptr<ReachabilityMonitor> create(const std::string& host);
  /// How `create` makes monitors (tests install a factory of fakes).
  static runtime::Service<Factory>& service();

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
