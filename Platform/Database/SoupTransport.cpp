#include "Platform/Database/SoupTransport.h"

#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "Platform/Runtime/Log.h"

namespace platform::database {
namespace {

constexpr guint64 kMaxIncomingBytes = 64ull * 1024 * 1024;

class SoupTransport final : public Transport {
 public:
  SoupTransport(const std::string& url, Handlers handlers)
      : handlers_(std::move(handlers)), session_(soup_session_new()), cancellable_(g_cancellable_new()) {
    SoupMessage* message = soup_message_new("GET", url.c_str());
    if (!message) {
      runtime::Log::line("Database: cannot open " + url);
      failLater();
      return;
    }
    soup_session_websocket_connect_async(session_, message, nullptr, nullptr, G_PRIORITY_DEFAULT, cancellable_,
                                         &SoupTransport::connected, this);
    g_object_unref(message);
  }

  ~SoupTransport() override {
    close();
    g_object_unref(cancellable_);
    g_object_unref(session_);
  }

  void send(const std::string& text) override {
    if (connection_ && soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN) {
      soup_websocket_connection_send_text(connection_, text.c_str());
    }
  }

  void close() override {
    handlers_ = {};
    g_cancellable_cancel(cancellable_);
    if (failSource_) {
      g_source_remove(failSource_);
      failSource_ = 0;
    }
    if (connection_) {
      g_signal_handlers_disconnect_by_data(connection_, this);
      if (soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN) {
        soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
      }
      g_object_unref(connection_);
      connection_ = nullptr;
    }
  }

 private:
  // The connect callback owns no reference to the transport: after a cancel it must not touch it.
  static void connected(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    SoupWebsocketConnection* connection =
        soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
    if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      g_error_free(error);
      if (connection) g_object_unref(connection);
      return;
    }
    auto* self = static_cast<SoupTransport*>(data);
    if (!connection) {
      runtime::Log::line(std::string("Database: connection failed: ") + (error ? error->message : "unknown error"));
      if (error) g_error_free(error);
      self->notifyClosed();
      return;
    }
    self->connection_ = connection;
    soup_websocket_connection_set_max_incoming_payload_size(connection, kMaxIncomingBytes);
    g_signal_connect(connection, "message", G_CALLBACK(&SoupTransport::messageArrived), self);
    g_signal_connect(connection, "closed", G_CALLBACK(&SoupTransport::socketClosed), self);
    g_signal_connect(connection, "error", G_CALLBACK(&SoupTransport::socketError), self);
    if (self->handlers_.opened) self->handlers_.opened();
  }

  static void messageArrived(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
    auto* self = static_cast<SoupTransport*>(data);
    if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(message, &size));
    if (self->handlers_.received) self->handlers_.received(std::string(bytes ? bytes : "", size));
  }

  static void socketClosed(SoupWebsocketConnection*, gpointer data) { static_cast<SoupTransport*>(data)->notifyClosed(); }

  static void socketError(SoupWebsocketConnection*, GError* error, gpointer) {
    runtime::Log::line(std::string("Database: socket error: ") + error->message);
  }

  void notifyClosed() {
    auto closed = std::move(handlers_.closed);
    handlers_ = {};
    if (closed) closed();
  }

  void failLater() {
    failSource_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* self = static_cast<SoupTransport*>(data);
          self->failSource_ = 0;
          self->notifyClosed();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  Handlers handlers_;
  SoupSession* session_;
  GCancellable* cancellable_;
  SoupWebsocketConnection* connection_ = nullptr;
  guint failSource_ = 0;
};

}  // namespace

TransportFactory soupTransportFactory() {
  return [](const std::string& url, Transport::Handlers handlers) -> std::unique_ptr<Transport> {
    return std::make_unique<SoupTransport>(url, std::move(handlers));
  };
}

}  // namespace platform::database
