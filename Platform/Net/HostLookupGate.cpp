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

std::string secondsText(double value) {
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
  return [](const std::string& host, std::function<void(Answer)> done) {
    using Done = std::function<void(Answer)>;
    MainContextScope onMainLoop;
    g_resolver_lookup_by_name_async(
        g_resolver_get_default(), host.c_str(), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Done> done(static_cast<Done*>(data));
          GError* error = nullptr;
          GList* found = g_resolver_lookup_by_name_finish(G_RESOLVER(source), result, &error);
          Answer answer;
          for (GList* each = found; each; each = each->next) {
            gchar* text = g_inet_address_to_string(G_INET_ADDRESS(each->data));
            answer.addresses.emplace_back(text);
            g_free(text);
          }
          if (found) g_resolver_free_addresses(found);
          if (answer.addresses.empty()) answer.refusal = error ? error->message : "no address";
          g_clear_error(&error);
          (*done)(std::move(answer));
        },
        new Done(std::move(done)));
  };
}

std::string HostLookupGate::noAnswerText(const std::string& host, double seconds) {
  return "the name lookup of \"" + host + "\" gave no answer within " + secondsText(seconds) + " s";
}

void HostLookupGate::tell(std::function<void(const Answer&)> resolved, Answer answer) {
  RunLoop::main().post([resolved = std::move(resolved), answer = std::move(answer)] { resolved(answer); });
}

void HostLookupGate::admit(const std::string& host, std::function<void(Verdict)> admitted) {
  resolve(host, [admitted = std::move(admitted)](const Answer& answer) { admitted(answer.refusal); });
}

void HostLookupGate::resolve(const std::string& host, std::function<void(const Answer&)> resolved) {
  const std::string name = bare(host);
  if (name.empty()) {
    tell(std::move(resolved), Answer{"no host name", {}});
    return;
  }
  if (g_hostname_is_ip_address(name.c_str())) {
    tell(std::move(resolved), Answer{std::nullopt, {name}});
    return;
  }
  Host* entry = entryFor(name);
  if (!entry) {
    tell(std::move(resolved), Answer{"too many host names are being looked up at once", {}});
    return;
  }
  const double now = RunLoop::main().now();
  entry->lastUsed = now;
  if (now < entry->until) {
    tell(std::move(resolved), entry->answer);
    return;
  }
  if (entry->inFlight) {
    if (entry->timer.isValid()) {
      entry->waiting.push_back(std::move(resolved));
    } else {
      // The lookup outlived its time and its dead period: it still holds a thread, so none
      // other starts.
      tell(std::move(resolved), Answer{"the name lookup of \"" + name + "\" has not ended", {}});
    }
    return;
  }
  entry->waiting.push_back(std::move(resolved));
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
    if (alive.lock()) settle(host, lookup, Answer{noAnswerText(host, options_.lookupSeconds), {}}, true);
  });
  lookup_(host, [this, alive, host, lookup](Answer answer) {
    if (!alive.lock()) return;
    if (!answer.refusal && answer.addresses.empty()) answer.refusal = "no address";
    if (answer.refusal) {
      answer.refusal = "cannot resolve \"" + host + "\": " + *answer.refusal;
      answer.addresses.clear();
    }
    settle(host, lookup, std::move(answer), false);
  });
}

void HostLookupGate::settle(const std::string& host, std::uint64_t lookup, Answer answer, bool timedOut) {
  auto found = hosts_.find(host);
  if (found == hosts_.end() || found->second.lookup != lookup) return;
  Host& entry = found->second;
  if (!timedOut) entry.inFlight = false;
  if (timedOut || entry.timer.isValid()) {
    entry.timer.cancel();
    entry.answer = answer;
    entry.until = RunLoop::main().now() + (answer.refusal ? options_.deadSeconds : options_.aliveSeconds);
  } else if (!answer.refusal) {
    // A late answer that the name resolves after all ends the dead period.
    entry.answer = answer;
    entry.until = RunLoop::main().now() + options_.aliveSeconds;
  }
  for (auto& resolved : std::exchange(entry.waiting, {})) tell(std::move(resolved), answer);
}

}  // namespace platform::net
