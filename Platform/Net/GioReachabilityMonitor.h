#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/ReachabilityMonitor.h"

typedef struct _GNetworkMonitor GNetworkMonitor;
typedef struct _GSocketConnectable GSocketConnectable;
typedef struct _GCancellable GCancellable;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;

namespace platform::net {

/// ReachabilityMonitor over GLib's default GNetworkMonitor (route-based on Linux: it watches
/// the kernel's routing table and sends no packets).
///
/// While listening, every change the monitor signals is followed by an asynchronous
/// `can_reach` check of the host (its name looked up through the process's HostLookupGate), and
/// the listener hears the result when it differs from the last one reported. `status()` gives the
/// last check's result, and `undetermined` until the first check has answered: the system having
/// no default route, or no network at all, says nothing about a host on the loopback (a backend on
/// 127.0.0.1 is reachable on a machine whose only interface is `lo`). A metered network counts as
/// cellular.
class GioReachabilityMonitor final : public ReachabilityMonitor,
                                     public std::enable_shared_from_this<GioReachabilityMonitor> {
 public:
  /// `host` must be a host name or IP address (see ReachabilityMonitor::create). Make it with
  /// std::make_shared: reports reach only a monitor that a shared pointer owns.
  explicit GioReachabilityMonitor(const std::string& host);
  ~GioReachabilityMonitor() override;
  GioReachabilityMonitor(const GioReachabilityMonitor&) = delete;
  GioReachabilityMonitor& operator=(const GioReachabilityMonitor&) = delete;

  void setListener(Listener listener) override { listener_ = std::move(listener); }
  bool startListening() override;
  void stopListening() override;
  ReachabilityStatus status() const override;

 private:
  static void onNetworkChanged(GNetworkMonitor* monitor, int available, void* data);
  static void onProbed(GObject* source, GAsyncResult* result, void* data);
  ReachabilityStatus reachableStatus() const;
  void probe();
  void cancelProbe();
  void report(const ReachabilityStatus& status);

  GNetworkMonitor* monitor_;
  GSocketConnectable* connectable_;
  GCancellable* probing_ = nullptr;
  unsigned long signalHandler_ = 0;
  Listener listener_;
  std::optional<ReachabilityStatus> probed_;
  std::optional<ReachabilityStatus> reported_;
};

}  // namespace platform::net
