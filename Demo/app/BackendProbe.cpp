#include "BackendProbe.h"

#include <gio/gio.h>

namespace demo {

namespace {

// Whether something accepts a TCP connection at the URL's host and port.
std::optional<std::string> connectTo(const std::string& what, const std::string& url, unsigned timeoutSeconds = 3) {
  if (url.empty()) return what + " has no address in the host settings files";
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, &error);
  if (!uri) {
    g_clear_error(&error);
    return what + " address \"" + url + "\" cannot be read";
  }
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : 80;
  g_uri_unref(uri);
  GSocketClient* client = g_socket_client_new();
  g_socket_client_set_timeout(client, timeoutSeconds);
  GSocketConnection* connection =
      g_socket_client_connect_to_host(client, host.c_str(), static_cast<guint16>(port), nullptr, &error);
  std::optional<std::string> problem;
  if (!connection) {
    problem = what + " does not answer at " + host + ":" + std::to_string(port) + " (" +
              (error ? error->message : "no connection") + ")";
  } else {
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
  }
  g_clear_error(&error);
  g_object_unref(client);
  return problem;
}

}  // namespace

std::optional<std::string> BackendProbe::check(const std::string& apiUrl, const std::string& databaseUrl) {
  if (auto problem = connectTo("the REST API", apiUrl)) return problem;
  return connectTo("the realtime database", databaseUrl);
}

bool BackendProbe::answers(const std::string& url) { return !connectTo("", url, 1); }

}  // namespace demo
