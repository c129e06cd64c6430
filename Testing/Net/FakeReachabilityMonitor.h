#pragma once

#include <memory>
#include <optional>

#include "Platform/Net/ReachabilityMonitor.h"

namespace platform::net {

/// ReachabilityMonitor for tests: the test sets the status. Reports run on the main run loop
/// (under a ManualRunLoop at the next `runPending()`), once after listening starts and once per
/// change, like the real monitor.
class FakeReachabilityMonitor final : public ReachabilityMonitor,
                                      public std::enable_shared_from_this<FakeReachabilityMonitor> {
 public:
  explicit FakeReachabilityMonitor(
      ReachabilityStatus status = ReachabilityStatus::reachable(ConnectionKind::ethernetOrWiFi))
      : status_(status) {}

  void setListener(Listener listener) override { listener_ = std::move(listener); }
  bool startListening() override;
  void stopListening() override;
  ReachabilityStatus status() const override { return status_; }

  /// Changes the status; a listening monitor reports it when it differs from the last report.
  void setStatus(ReachabilityStatus status);
  bool isListening() const { return listening_; }

 private:
  void reportLater();

  ReachabilityStatus status_;
  Listener listener_;
  bool listening_ = false;
  std::optional<ReachabilityStatus> reported_;
};

}  // namespace platform::net
