#include "Platform/Net/HostSessions.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Net/GatedAddress.h"

namespace platform::net {

namespace {

// A base session's sessions by "scheme://host:port", the most recently asked for first.
struct Kept {
  std::list<std::pair<std::string, SoupSession*>> sessions;
  ~Kept() {
    for (auto& kept : sessions) g_object_unref(kept.second);
  }
};

std::mutex& keptLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

constexpr const char* kKeptKey = "otv-host-sessions";

// Whether `value` of the property `name` is one the new session takes by itself when it first
// needs it: the process's proxy resolver, or a TLS database other than a file of authorities the
// base was given (the system's store; the base keeps the one it first took, the new session takes
// the one in place then).
bool isProcessDefault(const char* name, const GValue* value) {
  auto* object = G_VALUE_HOLDS_OBJECT(value) ? G_OBJECT(g_value_get_object(value)) : nullptr;
  if (!object) return false;
  if (g_strcmp0(name, "proxy-resolver") == 0) return object == G_OBJECT(g_proxy_resolver_get_default());
  return g_strcmp0(name, "tls-database") == 0 && !G_IS_TLS_FILE_DATABASE(object);
}

// A session like `base` whose connections all go to `remote`.
SoupSession* sessionLike(SoupSession* base, GSocketConnectable* remote) {
  guint count = 0;
  GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(base), &count);
  std::vector<const char*> names;
  std::vector<GValue> values;
  values.reserve(count + 1);
  for (guint i = 0; i < count; ++i) {
    GParamSpec* spec = specs[i];
    const bool copied = (spec->flags & G_PARAM_READABLE) && (spec->flags & G_PARAM_WRITABLE) &&
                        !(spec->flags & G_PARAM_DEPRECATED) && g_strcmp0(spec->name, "remote-connectable") != 0;
    if (!copied) continue;
    GValue value = G_VALUE_INIT;
    g_value_init(&value, spec->value_type);
    g_object_get_property(G_OBJECT(base), spec->name, &value);
    // What the base left at its default stays the new session's own default.
    if (g_param_value_defaults(spec, &value) || isProcessDefault(spec->name, &value)) {
      g_value_unset(&value);
      continue;
    }
    names.push_back(spec->name);
    values.push_back(value);
  }
  g_free(specs);
  GValue where = G_VALUE_INIT;
  g_value_init(&where, G_TYPE_SOCKET_CONNECTABLE);
  g_value_set_object(&where, remote);
  names.push_back("remote-connectable");
  values.push_back(where);
  auto* made =
      SOUP_SESSION(g_object_new_with_properties(G_OBJECT_TYPE(base), guint(names.size()), names.data(), values.data()));
  for (GValue& value : values) g_value_unset(&value);
  for (GType feature : {SOUP_TYPE_CONTENT_DECODER, SOUP_TYPE_CONTENT_SNIFFER}) {
    if (soup_session_has_feature(base, feature) && !soup_session_has_feature(made, feature))
      soup_session_add_feature_by_type(made, feature);
  }
  return made;
}

}  // namespace

SoupSession* HostSessions::forUri(SoupSession* base, GUri* uri) {
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  if (!host || !*host) return SOUP_SESSION(g_object_ref(base));
  const std::string scheme = g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : "http";
  const bool secure =
      g_ascii_strcasecmp(scheme.c_str(), "https") == 0 || g_ascii_strcasecmp(scheme.c_str(), "wss") == 0;
  const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : (secure ? 443 : 80);
  gchar* lowered = g_ascii_strdown(host, -1);
  const std::string key = std::string(secure ? "https" : "http") + "://" + lowered + ":" + std::to_string(port);
  const std::string name = lowered;
  g_free(lowered);

  std::lock_guard<std::mutex> guard(keptLock());
  auto* kept = static_cast<Kept*>(g_object_get_data(G_OBJECT(base), kKeptKey));
  if (!kept) {
    kept = new Kept;
    g_object_set_data_full(G_OBJECT(base), kKeptKey, kept, [](gpointer data) { delete static_cast<Kept*>(data); });
  }
  for (auto it = kept->sessions.begin(); it != kept->sessions.end(); ++it) {
    if (it->first != key) continue;
    kept->sessions.splice(kept->sessions.begin(), kept->sessions, it);
    return SOUP_SESSION(g_object_ref(it->second));
  }
  GSocketConnectable* remote = newGatedAddress(name, std::uint16_t(port), secure ? "https" : "http");
  SoupSession* made = sessionLike(base, remote);
  g_object_unref(remote);
  kept->sessions.emplace_front(key, made);
  if (kept->sessions.size() > kMostHosts) {
    g_object_unref(kept->sessions.back().second);
    kept->sessions.pop_back();
  }
  return SOUP_SESSION(g_object_ref(made));
}

}  // namespace platform::net
