#include "support/MediaTestServer.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <sstream>
#include <utility>

namespace otvtest {

namespace {

const char* const kPlaylistType = "application/vnd.apple.mpegurl";

std::string pathOf(MediaTestServer::Resource resource) {
  switch (resource) {
    case MediaTestServer::Resource::vodPlaylist:
      return "/vod/playlist.m3u8";
    case MediaTestServer::Resource::livePlaylist:
      return "/live/playlist.m3u8";
    case MediaTestServer::Resource::missingPlaylist:
      return "/missing/playlist.m3u8";
    case MediaTestServer::Resource::notMediaPlaylist:
      return "/text/playlist.m3u8";
    case MediaTestServer::Resource::notMediaMp4:
      return "/text/clip.mp4";
    case MediaTestServer::Resource::mp4:
      return "/clip.mp4";
  }
  return "/";
}

std::string readFixture(const std::string& name) {
  const std::string path = std::string(OTV_TEST_FIXTURES_DIR) + "/media/" + name;
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    ADD_FAILURE() << "cannot read the media fixture " << path;
    return {};
  }
  std::string text(contents, length);
  g_free(contents);
  return text;
}

}  // namespace

MediaTestServer::MediaTestServer() {
  loadFixtures();
  startMicroseconds_ = g_get_monotonic_time();

  context_ = g_main_context_new();
  loop_ = g_main_loop_new(context_, FALSE);
  // The listening socket belongs to the context that is the thread default while it is made.
  g_main_context_push_thread_default(context_);
  server_ = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server_, nullptr, &MediaTestServer::handle, this, nullptr);
  GError* error = nullptr;
  if (soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  } else {
    ADD_FAILURE() << "the media test server cannot listen: " << error->message;
    g_clear_error(&error);
  }
  g_main_context_pop_thread_default(context_);
  thread_ = g_thread_new("media-test-server", &MediaTestServer::serve, this);
}

MediaTestServer::~MediaTestServer() {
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

void MediaTestServer::loadFixtures() {
  const std::string playlist = readFixture("hls/playlist.m3u8");
  files_["/vod/playlist.m3u8"] = {kPlaylistType, playlist};
  std::istringstream lines(playlist);
  std::string line;
  std::string duration;
  while (std::getline(lines, line)) {
    if (line.rfind("#EXTINF:", 0) == 0) {
      duration = line.substr(8, line.find(',') - 8);
    } else if (!line.empty() && line[0] != '#') {
      segments_.push_back({duration, line});
      files_["/vod/" + line] = {"video/mp2t", readFixture("hls/" + line)};
    }
  }
  if (segments_.empty()) ADD_FAILURE() << "the VOD fixture playlist lists no segment";
  const std::string text = readFixture("not-media.txt");
  files_["/text/playlist.m3u8"] = {kPlaylistType, text};
  files_["/text/clip.mp4"] = {"video/mp4", text};
  files_["/clip.mp4"] = {"video/mp4", readFixture("clip.mp4")};
}

std::string MediaTestServer::url(Resource resource) const {
  return "http://127.0.0.1:" + std::to_string(port_) + pathOf(resource);
}

std::int64_t MediaTestServer::liveMediaSequence() const {
  constexpr std::int64_t kSegmentMicroseconds = 2'000'000;
  return (g_get_monotonic_time() - startMicroseconds_) / kSegmentMicroseconds;
}

std::string MediaTestServer::livePlaylist() const {
  const auto count = static_cast<std::int64_t>(segments_.size());
  const std::int64_t first = liveMediaSequence();
  // Discontinuities that have slid out of the window: one before each restart of the segments.
  const std::int64_t passedRestarts = first == 0 ? 0 : (first - 1) / count;
  std::ostringstream text;
  text << "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
       << "#EXT-X-MEDIA-SEQUENCE:" << first << "\n#EXT-X-DISCONTINUITY-SEQUENCE:" << passedRestarts << "\n";
  for (std::int64_t n = first; n < first + kLiveWindow; ++n) {
    if (n > 0 && n % count == 0) text << "#EXT-X-DISCONTINUITY\n";
    const Segment& segment = segments_[static_cast<std::size_t>(n % count)];
    text << "#EXTINF:" << segment.duration << ",\n" << segment.name << "\n";
  }
  return text.str();
}

void MediaTestServer::answer(SoupServerMessage* message, const std::string& path) const {
  const std::string method = soup_server_message_get_method(message);
  if (method != "GET" && method != "HEAD") {
    soup_server_message_set_status(message, SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
    return;
  }
  std::string contentType;
  std::string body;
  if (path == "/live/playlist.m3u8") {
    contentType = kPlaylistType;
    body = livePlaylist();
  } else if (path.rfind("/live/", 0) == 0) {
    // A live segment is the VOD segment of the same name.
    auto it = files_.find("/vod/" + path.substr(6));
    if (it == files_.end()) {
      soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    contentType = it->second.contentType;
    body = it->second.body;
  } else if (auto it = files_.find(path); it != files_.end()) {
    contentType = it->second.contentType;
    body = it->second.body;
  } else {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_response(message, contentType.c_str(), SOUP_MEMORY_COPY, body.data(), body.size());
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
}

void MediaTestServer::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, void* self) {
  static_cast<const MediaTestServer*>(self)->answer(message, path);
}

void* MediaTestServer::serve(void* self) {
  auto* server = static_cast<MediaTestServer*>(self);
  g_main_context_push_thread_default(server->context_);
  g_main_loop_run(server->loop_);
  g_main_context_pop_thread_default(server->context_);
  return nullptr;
}

}  // namespace otvtest
