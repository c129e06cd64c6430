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
    case MediaTestServer::Resource::localFilePlaylist:
      return "/local/playlist.m3u8";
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

MediaTestServer::MediaTestServer(std::map<std::string, std::string> playlists) {
  loadFixtures();
  for (auto& [path, text] : playlists) files_[path] = {kPlaylistType, std::move(text)};
  startMicroseconds_ = g_get_monotonic_time();

  server_ = std::make_unique<ThreadedHttpServer>(
      "media-test-server", [this](SoupServerMessage* message, const std::string& path) { answer(message, path); });
  if (!server_->problem().empty()) ADD_FAILURE() << server_->problem();
}

MediaTestServer::~MediaTestServer() = default;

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
  std::string local = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n";
  for (const Segment& segment : segments_) {
    local += "#EXTINF:" + segment.duration + ",\nfile://" + std::string(OTV_TEST_FIXTURES_DIR) + "/media/hls/" +
             segment.name + "\n";
  }
  files_["/local/playlist.m3u8"] = {kPlaylistType, local + "#EXT-X-ENDLIST\n"};
  const std::string text = readFixture("not-media.txt");
  files_["/text/playlist.m3u8"] = {kPlaylistType, text};
  files_["/text/clip.mp4"] = {"video/mp4", text};
  files_["/clip.mp4"] = {"video/mp4", readFixture("clip.mp4")};
}

std::string MediaTestServer::url(Resource resource) const { return url(pathOf(resource)); }

std::string MediaTestServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(server_->port()) + path;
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

}  // namespace otvtest
