#include "Platform/Net/HostLookupGate.h"

#include <gio/gio.h>

#include <sstream>
#include <utility>

#include "Platform/Net/MainContextScope.h"
#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

using runtime::RunLoop;

namespace {

// The host as a name lookup takes it: an IPv6 literal without its brackets.
std::string bare(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

std::string seconds(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

HostLookupGate::HostLookupGate(Lookup lookup, Options options) : lookup_(std::move(lookup)), options_(options) {}

runtime::Service<HostLookupGate>& HostLookupGate::service() {
  static runtime::NeverDestroyed<runtime::Service<HostLookupGate>> gate(
      [] { return std::make_shared<HostLookupGate>(); });
  return *gate;
}

std::shared_ptr<HostLookupGate> HostLookupGate::shared() { return service().shared(); }

HostLookupGate::Lookup HostLookupGate::resolverLookup() {
  return [](const std::string& host, std::function<void(Verdict)> done) {
    using Done = std::function<void(Verdict)>;
    MainContextScope onMainLoop;
    g_resolver_lookup_by_name_async(
        g_resolver_get_default(), host.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Done> done(static_cast<Done*>(data));
          GError* error = nullptr;
          GList* addresses = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
          if (addresses) {
            g_resolver_free_addresses(addresses);
            (*done)(std::nullopt);
            return;
          }
          std::string why = error ? error->message : "no address";
          if (error) g_error_free(error);
          (*done)(why);
        },
        new Done(std::move(done)));
  };
}

void HostLookupGate::answer(std::function<void(Verdict)> admitted, Verdict verdict) {
  RunLoop::main().post([admitted = std::move(admitted), verdict = std::move(verdict)] { admitted(verdict); });
}

void HostLookupGate::admit(const std::string& host, std::function<void(Verdict)> admitted) {
  const std::string name = bare(host);
  if (name.empty() || g_hostname_is_ip_address(name.c_str())) {
    answer(std::move(admitted), std::nullopt);
    return;
  }
  Host* entry = entryFor(name);
  if (!entry) {
    answer(std::move(admitted), "too many host names are being looked up at once");
    return;
  }
  const double now = RunLoop::main().now();
  entry->lastUsed = now;
  if (now < entry->until) {
    answer(std::move(admitted), entry->verdict);
    return;
  }
  if (entry->inFlight) {
    if (entry->timer.isValid()) {
      entry->waiting.push_back(std::move(admitted));
    } else {
      // The lookup outlived its time and its dead period: it still holds a thread, so none
      // other starts.
      answer(std::move(admitted), "the name lookup of \"" + name + "\" has not ended");
    }
    return;
  }
  entry->waiting.push_back(std::move(admitted));
  start(name, *entry);
}

HostLookupGate::Host* HostLookupGate::entryFor(const std::string& host) {
  if (auto found = hosts_.find(host); found != hosts_.end()) return &found->second;
  if (hosts_.size() >= options_.maxHosts) {
    // The least recently used host without a lookup in flight goes.
    auto oldest = hosts_.end();
    for (auto it = hosts_.begin(); it != hosts_.end(); ++it) {
      if (!it->second.inFlight && (oldest == hosts_.end() || it->second.lastUsed < oldest->second.lastUsed)) {
        oldest = it;
      }
    }
    if (oldest == hosts_.end()) return nullptr;
    hosts_.erase(oldest);
  }
  return &hosts_[host];
}

void HostLookupGate::start(const std::string& host, Host& entry) {
  entry.inFlight = true;
  const std::uint64_t lookup = ++lookups_;
  entry.lookup = lookup;
  std::weak_ptr<bool> alive = alive_;
  entry.timer = RunLoop::main().schedule(options_.lookupSeconds, false, [this, alive, host, lookup] {
    if (alive.lock()) {
      settle(host, lookup,
             "the name lookup of \"" + host + "\" gave no answer within " + seconds(options_.lookupSeconds) + " s",
             true);
    }
  });
  lookup_(host, [this, alive, host, lookup](Verdict verdict) {
    if (!alive.lock()) return;
    if (verdict) *verdict = "cannot resolve \"" + host + "\": " + *verdict;
    settle(host, lookup, std::move(verdict), false);
  });
}

void HostLookupGate::settle(const std::string& host, std::uint64_t lookup, Verdict verdict, bool timedOut) {
  auto found = hosts_.find(host);
  if (found == hosts_.end() || found->second.lookup != lookup) return;
  Host& entry = found->second;
  if (!timedOut) entry.inFlight = false;
  if (timedOut || entry.timer.isValid()) {
    entry.timer.cancel();
    entry.verdict = verdict;
    entry.until = RunLoop::main().now() + (verdict ? options_.deadSeconds : options_.aliveSeconds);
  } else if (!verdict) {
    // A late answer that the name resolves after all ends the dead period.
    entry.verdict = std::nullopt;
    entry.until = RunLoop::main().now() + options_.aliveSeconds;
  }
  for (auto& admitted : std::exchange(entry.waiting, {})) answer(std::move(admitted), verdict);
}

}  // namespace platform::net
