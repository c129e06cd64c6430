#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ThreadedHttpServer.h"

namespace otvtest {

/// Serves the media fixtures (tests/fixtures/media) over HTTP on 127.0.0.1 at a free port.
///
/// It runs on a thread and main context of its own, so it answers while the test's main thread
/// is blocked (a GStreamer state change, a synchronous wait) and whether or not the main loop
/// runs. Construction returns once it listens; destruction stops the thread and closes every
/// connection. Every file is read once at construction; a fixture that cannot be read is a test
/// failure there, not a crash.
class MediaTestServer {
 public:
  /// What the server offers.
  enum class Resource {
    vodPlaylist,         ///< the 12 s video-on-demand playlist (ends with ENDLIST)
    livePlaylist,        ///< a sliding live playlist over the same segments (see below)
    missingPlaylist,     ///< a playlist URL that answers 404
    notMediaPlaylist,    ///< plain text served as an .m3u8 playlist
    notMediaMp4,         ///< plain text served as an .mp4 file
    mp4,                 ///< the 3 s MP4 clip
    localFilePlaylist,   ///< an http playlist whose segments are file: addresses of the fixture
  };

  /// The VOD stream: 640x360 H.264 with AAC audio, six segments of about 2 s.
  static constexpr int kVideoWidth = 640;
  static constexpr int kVideoHeight = 360;
  static constexpr double kVodSeconds = 12;
  static constexpr double kMp4Seconds = 3;
  /// The live playlist lists this many segments, and moves on by one every segment duration.
  static constexpr int kLiveWindow = 3;

  /// Also serves each of `playlists` (by request path, such as "/hostile/master.m3u8") as an HLS
  /// playlist.
  explicit MediaTestServer(std::map<std::string, std::string> playlists = {});
  ~MediaTestServer();
  MediaTestServer(const MediaTestServer&) = delete;
  MediaTestServer& operator=(const MediaTestServer&) = delete;

  /// An http://127.0.0.1:<port>/... URL for `resource`.
  std::string url(Resource resource) const;
  /// The http://127.0.0.1:<port> URL of `path`.
  std::string url(const std::string& path) const;

  /// The live playlist's media sequence now: the number of whole segment durations since the
  /// server started. Segment n of the live stream is VOD segment n modulo the VOD's count, with
  /// a discontinuity each time the segments start over.
  std::int64_t liveMediaSequence() const;

 private:
  struct File {
    std::string contentType;
    std::string body;
  };
  struct Segment {
    std::string duration;  // as written in the VOD playlist
    std::string name;
  };

  void loadFixtures();
  std::string livePlaylist() const;
  void answer(SoupServerMessage* message, const std::string& path) const;

  std::map<std::string, File> files_;  // by request path
  std::vector<Segment> segments_;
  std::int64_t startMicroseconds_ = 0;
  std::unique_ptr<ThreadedHttpServer> server_;
};

}  // namespace otvtest
