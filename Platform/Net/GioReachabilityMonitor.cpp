#include "Platform/Net/GioReachabilityMonitor.h"

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "Platform/Net/GatedAddress.h"
#include "Platform/Net/MainContextScope.h"
#include "Platform/Runtime/NeverDestroyed.h"

namespace platform::net {

namespace {

// RFC 1123 host name: dot-separated labels of letters, digits and inner hyphens.
bool isHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  if (host.back() == '.') host.remove_suffix(1);
  std::size_t start = 0;
  while (start <= host.size()) {
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    if (!std::all_of(label.begin(), label.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; })) {
      return false;
    }
    start = dot + 1;
  }
  return true;
}

// Callback data that does not keep the monitor alive.
using WeakMonitor = std::weak_ptr<GioReachabilityMonitor>;
void deleteWeakMonitor(gpointer data, GClosure*) { delete static_cast<WeakMonitor*>(data); }

// One reachability check: whose it is, and which one (only the latest counts).
struct Probe {
  WeakMonitor monitor;
  GCancellable* cancellable;
  ~Probe() { g_object_unref(cancellable); }
};

}  // namespace

runtime::Service<ReachabilityMonitor::Factory>& ReachabilityMonitor::service() {
  static runtime::NeverDestroyed<runtime::Service<Factory>> factory([] {
    return std::make_shared<Factory>([](const std::string& host) -> std::shared_ptr<ReachabilityMonitor> {
      if (!g_hostname_is_ip_address(host.c_str()) && !isHostName(host)) return nullptr;
      return std::make_shared<GioReachabilityMonitor>(host);
    });
  });
  return *factory;
}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::create(const std::string& host) {
  const auto factory = service().shared();
  return *factory ? (*factory)(host) : nullptr;
}

GioReachabilityMonitor::GioReachabilityMonitor(const std::string& host)
    : monitor_(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default()))),
      connectable_(newGatedAddress(host, 443, {})) {}

GioReachabilityMonitor::~GioReachabilityMonitor() {
  stopListening();
  g_object_unref(connectable_);
  g_object_unref(monitor_);
}

bool GioReachabilityMonitor::startListening() {
  if (signalHandler_) return true;
  signalHandler_ = g_signal_connect_data(monitor_, "network-changed", G_CALLBACK(onNetworkChanged),
                                         new WeakMonitor(weak_from_this()), deleteWeakMonitor, GConnectFlags(0));
  probe();
  return true;
}

void GioReachabilityMonitor::stopListening() {
  if (signalHandler_) g_signal_handler_disconnect(monitor_, signalHandler_);
  signalHandler_ = 0;
  cancelProbe();
  reported_.reset();
}

ReachabilityStatus GioReachabilityMonitor::status() const {
  // No guess before the first check: whether the system has a default route says nothing about
  // a host on the loopback or the local network.
  return probed_.value_or(ReachabilityStatus::undetermined());
}

ReachabilityStatus GioReachabilityMonitor::reachableStatus() const {
  return ReachabilityStatus::reachable(
      g_network_monitor_get_network_metered(monitor_) ? ConnectionKind::cellular : ConnectionKind::ethernetOrWiFi);
}

void GioReachabilityMonitor::onNetworkChanged(GNetworkMonitor*, int, void* data) {
  if (auto self = static_cast<WeakMonitor*>(data)->lock()) self->probe();
}

void GioReachabilityMonitor::probe() {
  // Only the latest check counts: a change while one runs restarts it.
  cancelProbe();
  probing_ = g_cancellable_new();
  MainContextScope onMainLoop;
  g_network_monitor_can_reach_async(monitor_, connectable_, probing_, onProbed,
                                    new Probe{weak_from_this(), G_CANCELLABLE(g_object_ref(probing_))});
}

void GioReachabilityMonitor::cancelProbe() {
  if (!probing_) return;
  g_cancellable_cancel(probing_);
  g_object_unref(probing_);
  probing_ = nullptr;
}

void GioReachabilityMonitor::onProbed(GObject* source, GAsyncResult* result, void* data) {
  std::unique_ptr<Probe> probe(static_cast<Probe*>(data));
  GError* error = nullptr;
  const bool reachable = g_network_monitor_can_reach_finish(G_NETWORK_MONITOR(source), result, &error);
  if (error) g_error_free(error);
  auto self = probe->monitor.lock();
  if (!self || self->probing_ != probe->cancellable) return;
  self->cancelProbe();
  self->probed_ = reachable ? self->reachableStatus() : ReachabilityStatus::notReachable();
  self->report(*self->probed_);
}

void GioReachabilityMonitor::report(const ReachabilityStatus& status) {
  if (!signalHandler_ || status == reported_) return;
  reported_ = status;
  if (auto listener = listener_) listener(status);
}

}  // namespace platform::net
