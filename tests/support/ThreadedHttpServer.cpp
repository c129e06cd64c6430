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
