#include "support/VideoSiteStandIn.h"

#include <glib.h>
#include <libsoup/soup.h>

#include "Platform/Foundation/FileReading.h"

namespace otvtest {

std::string VideoSiteStandIn::readFixture(const std::string& name) {
  std::string error;
  auto text = platform::foundation::readWholeFile(std::string(OTV_TEST_FIXTURES_DIR) + "/web/" + name, &error);
  if (!text) problem_ = "cannot read the web fixture " + name + ": " + error;
  return text.value_or("");
}

VideoSiteStandIn::VideoSiteStandIn() {
  files_["/iframe_api"] = File{"text/javascript", readFixture("iframe_api.js")};
  files_["/videos/clip.webm"] = File{"video/webm", readFixture("clip.webm")};
  files_["/embed/clip"] = File{"text/html", "<!DOCTYPE html><html><body>embed</body></html>"};

  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // The listening socket belongs to the context that is the thread default while it is made.
  g_main_context_push_thread_default(context_);
  server_ = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server_, nullptr, &VideoSiteStandIn::handle, this, nullptr);
  GError* error = nullptr;
  if (soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  } else {
    problem_ = std::string("the video site stand-in cannot listen: ") + error->message;
    g_clear_error(&error);
  }
  g_main_context_pop_thread_default(context_);
  thread_ = g_thread_new("video-site-stand-in", &VideoSiteStandIn::serve, this);
}

VideoSiteStandIn::~VideoSiteStandIn() {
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

std::string VideoSiteStandIn::origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

void VideoSiteStandIn::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self) {
  const auto& files = static_cast<const VideoSiteStandIn*>(self)->files_;
  const std::string method = soup_server_message_get_method(message);
  auto found = files.find(path);
  if (method != "GET" && method != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
  } else if (found == files.end()) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
  } else {
    const std::string& body = found->second.body;
    soup_server_message_set_response(message, found->second.contentType.c_str(), SOUP_MEMORY_COPY, body.data(),
                                     body.size());
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  }
}

void* VideoSiteStandIn::serve(void* self) {
  auto* server = static_cast<VideoSiteStandIn*>(self);
  g_main_context_push_thread_default(server->context_);
  g_main_loop_run(server->loop_);
  g_main_context_pop_thread_default(server->context_);
  return nullptr;
}

}  // namespace otvtest
