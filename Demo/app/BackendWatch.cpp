#include "BackendWatch.h"

#include <gio/gio.h>

#include "BackendProbe.h"

namespace demo {

namespace {

GSocketConnection* connectTo(const std::string& url) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return nullptr;
  }
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 80;
  g_uri_unref(uri);
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, 1);
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, host.c_str(), static_cast<guint16>(port), nullptr, &error);
  g_clear_error(&error);
  g_object_unref(client);
  return connection;
}

struct Closing {
  std::string url;
  bool* gone;
};

gboolean closed(GSocket*, GIOCondition, gpointer data) {
  const auto* closing = static_cast<const Closing*>(data);
  // The server says nothing on an idle connection: whatever wakes this is its end. The address
  // may still take new ones (a server that closes idle connections).
  if (!BackendProbe::answers(closing->url)) *closing->gone = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

BackendWatch::BackendWatch(const std::vector<std::string>& urls) {
  for (const std::string& url : urls) {
    GSocketConnection* connection = connectTo(url);
    if (!connection) {
      gone_ = true;
      continue;
    }
    connections_.push_back(connection);
    GSource* source = g_socket_create_source(g_socket_connection_get_socket(connection),
                                             static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), nullptr);
    g_source_set_callback(source, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(&closed)),
                          new Closing{url, &gone_}, [](gpointer data) { delete static_cast<Closing*>(data); });
    g_source_attach(source, nullptr);
    sources_.push_back(source);
  }
}

BackendWatch::~BackendWatch() {
  for (GSource* source : sources_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  for (GSocketConnection* connection : connections_) {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
}

}  // namespace demo
