#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace otvtest {

/// Real name lookups against a DNS server that never answers, in a network namespace of the
/// test's own where nothing can leave. `runCase` runs a case of this test program again under
/// `unshare -n -m`, with only loopback and its own resolver configuration: names go to
/// 127.0.0.1:53 (where the inner run keeps a SilentNameServer), retried for minutes, and
/// "healthy.test" is 127.0.0.1 in the namespace's hosts file (IPv4 only: an IPv6 lookup of it goes
/// to the DNS server). Loopback carries documentation addresses besides 127.0.0.1 and ::1, one
/// IPv4 and one IPv6, since lookups made with AI_ADDRCONFIG skip a family the machine has only a
/// loopback address of.
class SilentNameServer {
 public:
  /// The environment variable that tells the inner run where to mark that it got to its end.
  static constexpr const char* kInnerFlag = "OTV_SILENT_DNS_INNER";

  /// Runs `testCase` ("Suite.Inner...") inside such a namespace, bounded by `seconds`, and fails the
  /// calling test unless it passed and got to its end (it marks that at `innerMark()`).
  static void runCase(const std::string& testCase, double seconds);
  /// Whether this namespace can be made here.
  static bool canRun();
  /// The inner run's mark file, or nothing outside the namespace.
  static std::optional<std::string> innerMark();

  /// Binds 127.0.0.1:53 for UDP and reads nothing (so no "port unreachable" answers a query).
  SilentNameServer();
  ~SilentNameServer();
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;
  bool listening() const { return socket_ >= 0; }

  /// The queries to it that wait for an answer now: one socket a lookup that waits.
  static std::size_t openQueries();
  /// This process's threads now.
  static std::size_t threadCount();

 private:
  int socket_ = -1;
};

}  // namespace otvtest
