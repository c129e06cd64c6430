#include "support/ThreadedHttpServer.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <utility>

namespace otvtest {

ThreadedHttpServer::ThreadedHttpServer(const char* threadName, Handler handler, GTlsCertificate* certificate)
    : handler_(std::move(handler)) {
  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // The listening socket belongs to the context that is the thread default while it is made.
  g_main_context_push_thread_default(context_);
  server_ = certificate != nullptr ? soup_server_new("tls-certificate", certificate, nullptr)
                                   : soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server_, nullptr, &ThreadedHttpServer::handle, this, nullptr);
  GError* error = nullptr;
  const auto options =
      SoupServerListenOptions(SOUP_SERVER_LISTEN_IPV4_ONLY | (certificate != nullptr ? SOUP_SERVER_LISTEN_HTTPS : 0));
  if (soup_server_listen_local(server_, 0, options, &error)) {
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  } else {
    problem_ = std::string(threadName) + " cannot listen: " + error->message;
    g_clear_error(&error);
  }
  g_main_context_pop_thread_default(context_);
  thread_ = g_thread_new(threadName, &ThreadedHttpServer::serve, this);
}

ThreadedHttpServer::~ThreadedHttpServer() {
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  g_thread_join(thread_);
  g_main_context_push_thread_default(context_);
  soup_server_disconnect(server_);
  g_object_unref(server_);
  g_main_context_pop_thread_default(context_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void ThreadedHttpServer::respond(SoupServerMessage* message, const std::string& contentType, const std::string& body) {
  const std::string method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD") {
    respondStatus(message, SOUP_STATUS_METHOD_NOT_ALLOWED);
    return;
  }
  soup_server_message_set_response(message, contentType.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
}

void ThreadedHttpServer::respondStatus(SoupServerMessage* message, unsigned status) {
  soup_server_message_set_status(message, status, nullptr);
}

void ThreadedHttpServer::respondDribbling(SoupServerMessage* message) {
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  soup_message_headers_set_encoding(soup_server_message_get_response_headers(message), SOUP_ENCODING_CHUNKED);
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, "#EXTM3U\n", 8);
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, gpointer) {
                     g_object_set_data(G_OBJECT(finished), "otv-finished", GINT_TO_POINTER(1));
                   }),
                   nullptr);
  GSource* timer = g_timeout_source_new(50);
  auto* lines = new std::pair<SoupServerMessage*, int>(SOUP_SERVER_MESSAGE(g_object_ref(message)), 1200);
  g_source_set_callback(
      timer,
      [](gpointer data) -> gboolean {
        auto* lines = static_cast<std::pair<SoupServerMessage*, int>*>(data);
        if (g_object_get_data(G_OBJECT(lines->first), "otv-finished") != nullptr || --lines->second < 0)
          return G_SOURCE_REMOVE;
        static const std::string line = "#EXTINF:2,\n/segment.ts\n";
        soup_message_body_append(soup_server_message_get_response_body(lines->first), SOUP_MEMORY_STATIC, line.data(),
                                 line.size());
        soup_server_message_unpause(lines->first);
        return G_SOURCE_CONTINUE;
      },
      lines,
      [](gpointer data) {
        auto* lines = static_cast<std::pair<SoupServerMessage*, int>*>(data);
        g_object_unref(lines->first);
        delete lines;
      });
  g_source_attach(timer, g_main_context_get_thread_default());
  g_source_unref(timer);
}

void ThreadedHttpServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self) {
  static_cast<ThreadedHttpServer*>(self)->handler_(message, path);
}

void* ThreadedHttpServer::serve(void* self) {
  auto* server = static_cast<ThreadedHttpServer*>(self);
  g_main_context_push_thread_default(server->context_);
  g_main_loop_run(server->loop_);
  g_main_context_pop_thread_default(server->context_);
  return nullptr;
}

}  // namespace otvtest
