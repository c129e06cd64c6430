#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Runtime/Service.h"
#include "Platform/Runtime/Timer.h"

namespace platform::net {

/// Lets a connection to a host name go ahead once the name is known to resolve, with at most one
/// name lookup in flight per host, for every connection the SDK opens (HTTP requests, pictures,
/// analytics, streams, the database's websocket). The connections themselves look nothing up:
/// they connect to the addresses the gate found (GatedAddress.h).
///
/// GLib's resolver runs each lookup on a thread and cannot stop one: a name whose lookups hang
/// would otherwise take a thread with every request, and the lookups of healthy hosts would queue
/// behind them. Here the callers for one host share its one lookup. A lookup that fails, or gives
/// no answer within `lookupSeconds`, marks the host dead for `deadSeconds`: its callers fail at
/// once, and no new lookup starts for it while one is still running, however long that takes. A
/// host that resolved is let through without asking again for `aliveSeconds`. At most `maxHosts`
/// hosts are kept; when all of them have a lookup in flight, another host fails at once.
///
/// Address literals ("127.0.0.1", "::1", "[::1]") go ahead without a lookup, as their own address.
/// `admit`'s and `resolve`'s callbacks run once, on the main run loop, never inside the call.
/// Main thread only.
class HostLookupGate {
 public:
  /// Nothing when the host may be connected to; else why not.
  using Verdict = std::optional<std::string>;
  /// What is known of a host: why it may not be connected to, or else its addresses (numeric
  /// text, in the resolver's order of preference; never empty).
  struct Answer {
    Verdict refusal;
    std::vector<std::string> addresses;
  };
  /// Looks `host` up and calls `done` once on the main loop with what it found (a refusal is
  /// the resolver's own words).
  using Lookup = std::function<void(const std::string& host, std::function<void(Answer)> done)>;

  struct Options {
    double lookupSeconds = 10;
    double deadSeconds = 20;
    double aliveSeconds = 10;
    std::size_t maxHosts = 64;
  };

  /// Looks names up with GLib's default resolver.
  HostLookupGate() : HostLookupGate(resolverLookup(), Options{}) {}
  HostLookupGate(Lookup lookup, Options options);
  HostLookupGate(const HostLookupGate&) = delete;
  HostLookupGate& operator=(const HostLookupGate&) = delete;

  /// Calls `admitted` once with the verdict for `host`.
  void admit(const std::string& host, std::function<void(Verdict)> admitted);
  /// Calls `resolved` once with the verdict for `host` and, when it may be connected to, its
  /// addresses.
  void resolve(const std::string& host, std::function<void(const Answer&)> resolved);

  /// The words for a lookup of `host` that gave no answer within `seconds`.
  static std::string noAnswerText(const std::string& host, double seconds);

  const Options& options() const { return options_; }

  /// The lookup through GLib's default resolver.
  static Lookup resolverLookup();

  /// The process's gate (a HostLookupGate() made on first use unless another was installed).
  static runtime::Service<HostLookupGate>& service();
  static std::shared_ptr<HostLookupGate> shared();

 private:
  struct Host {
    bool inFlight = false;
    std::uint64_t lookup = 0;  // which lookup is in flight
    std::vector<std::function<void(const Answer&)>> waiting;
    runtime::Timer timer;
    Answer answer;      // meaningful while `until` is ahead
    double until = -1;  // the verdict holds until then
    double lastUsed = 0;
  };

  Host* entryFor(const std::string& host);
  void start(const std::string& host, Host& entry);
  void settle(const std::string& host, std::uint64_t lookup, Answer answer, bool timedOut);
  static void tell(std::function<void(const Answer&)> resolved, Answer answer);

  Lookup lookup_;
  Options options_;
  std::unordered_map<std::string, Host> hosts_;
  std::uint64_t lookups_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::net
