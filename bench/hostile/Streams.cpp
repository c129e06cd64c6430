// The stream rows: the SDK's media player on hostile HLS playlists from a playlist server in this
// process. No peer.
#include <glib.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Runtime/Log.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/ResidentMemory.h"
#include "support/ThreadedHttpServer.h"

namespace otvbench {

namespace {

using otvtest::residentBytes;

// Serves HLS playlists on a thread of its own: /wide/ a master naming a variant of one tag line
// of 2 MiB of bare "URI=" attributes, one quote and 1 MiB of letters (the source's rewriting of it
// took minutes when each attribute was searched to the line's end); /slow/ a master naming a
// variant that comes a line every 50 ms for a minute. Segments answer 404: the rows look at the
// playlists' work, and the item ends there.
class PlaylistServer {
 public:
  PlaylistServer()
      : wide_(widePlaylist()),
        million_(manySegments(1000000)),
        bound_(manySegments(platform::media::kMostPlaylistSegments)),
        server_("playlists", [this](SoupServerMessage* message, const std::string& path) { answer(message, path); }) {}
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  int asked(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_[path];
  }

 private:
  static std::string widePlaylist() {
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-OTV-WIDE:";
    while (playlist.size() < (2u << 20)) playlist += "URI=";
    playlist += '"' + std::string(1u << 20, 'a') + "\n";
    return playlist + "#EXTINF:2,\n/segment.ts\n#EXT-X-ENDLIST\n";
  }

  // `count` segments of 16 bytes each: a million come to 16,000,064 bytes, just under the 16 MiB
  // bound.
  static std::string manySegments(std::size_t count) {
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    playlist.reserve(64 + count * 16);
    for (std::size_t i = 0; i < count; ++i) playlist += "#EXTINF:2,\ns.ts\n";
    return playlist + "#EXT-X-ENDLIST\n";
  }

  void answer(SoupServerMessage* message, const std::string& path) {
    constexpr const char* kType = "application/vnd.apple.mpegurl";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++asked_[path];
    }
    if (path == "/wide/master.m3u8" || path == "/slow/master.m3u8" || path == "/million/master.m3u8" ||
        path == "/bound/master.m3u8")
      return otvtest::ThreadedHttpServer::respond(message, kType,
                                                  "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nvariant.m3u8\n");
    if (path == "/wide/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, wide_);
    if (path == "/million/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, million_);
    if (path == "/bound/variant.m3u8") return otvtest::ThreadedHttpServer::respond(message, kType, bound_);
    if (path != "/slow/variant.m3u8") return otvtest::ThreadedHttpServer::respondStatus(message, 404);
    otvtest::ThreadedHttpServer::respondDribbling(message);
  }

  const std::string wide_;
  const std::string million_;
  const std::string bound_;
  std::mutex mutex_;
  std::map<std::string, int> asked_;
  otvtest::ThreadedHttpServer server_;
};

PlaylistServer& playlistServer() {
  static auto* server = new PlaylistServer;
  return *server;
}

// The player on the wide playlist, from the play until the item failed (its segment is missing).
// Also how long that took.
Run widePlaylist(double& seconds) {
  platform::runtime::LogCapture quiet;
  platform::media::GStreamerMediaPlayer player;
  const gint64 began = g_get_monotonic_time();
  player.replaceCurrentItem(playlistServer().url("/wide/master.m3u8"));
  player.play();
  const double longest = longestTurn([&] { return player.error().has_value(); }, 60);
  seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
  return Run(longest);
}

// What the player on a playlist of many segments came to: the longest turn from the play until
// the item failed and on until its pipeline was freed, how long the failure took, how far the
// process grew meanwhile and how much of that it still held once the pipeline was freed.
struct ManySegmentsFigures {
  double longest = 0;
  double seconds = 0;
  std::size_t peak = 0;
  double heldMiB = 0;
};

ManySegmentsFigures manySegments(const std::string& master) {
  platform::runtime::LogCapture quiet;
  ManySegmentsFigures figures;
  PlaylistServer& server = playlistServer();
  platform::media::GStreamerMediaPlayer player;
  const std::size_t before = residentBytes();
  const gint64 began = g_get_monotonic_time();
  player.replaceCurrentItem(server.url(master));
  player.play();
  figures.longest = longestTurnWatchingMemory([&] { return player.error().has_value(); }, before, figures.peak, 60);
  figures.seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
  player.replaceCurrentItem(std::nullopt);
  // The failed item's pipeline is freed on the teardown thread while the loop turns.
  figures.longest =
      std::max(figures.longest, longestTurn([] { return platform::media::PipelineTeardown::waitUntilIdle(0); }, 30));
  figures.heldMiB = (double(residentBytes()) - double(before)) / 1048576.0;
  return figures;
}

// The player on the slow playlist, stopped 0.5 s after the variant was asked for; the turns from
// the play to the stop's return.
Run stoppedDuringFetch() {
  platform::runtime::LogCapture quiet;
  platform::media::GStreamerMediaPlayer player;
  PlaylistServer& server = playlistServer();
  const int before = server.asked("/slow/variant.m3u8");
  player.replaceCurrentItem(server.url("/slow/master.m3u8"));
  player.play();
  gint64 askedAt = 0;
  bool stopped = false;
  const double longest = longestTurn([&] {
    if (askedAt == 0 && server.asked("/slow/variant.m3u8") > before) askedAt = g_get_monotonic_time();
    if (askedAt != 0 && !stopped && g_get_monotonic_time() - askedAt > G_USEC_PER_SEC / 2) {
      player.replaceCurrentItem(std::nullopt);
      stopped = true;
    }
    return stopped;
  });
  return Run(longest);
}

}  // namespace

void printWidePlaylistRow(const char* name) {
  double worstSeconds = 0;
  const Run worst = worstOf([&] {
    double seconds = 0;
    const Run run = widePlaylist(seconds);
    worstSeconds = std::max(worstSeconds, seconds);
    return run;
  });
  std::printf("hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s; item failed on its segment in %.2f s\n",
              name, worst.longest, worst.longest <= 100 ? "" : "  MISSED", worstSeconds);
  std::fflush(stdout);
}

void printManySegmentsRow(const char* name, const std::string& master) {
  // What GStreamer keeps after its first pipeline (its plugins, their tables) is no item's: one
  // run before the measured ones, the first time.
  static const bool warm = (manySegments(master), true);
  (void)warm;
  ManySegmentsFigures worst;
  for (int run = 0; run < kRuns; ++run) {
    const ManySegmentsFigures next = manySegments(master);
    worst.longest = std::max(worst.longest, next.longest);
    worst.seconds = std::max(worst.seconds, next.seconds);
    worst.peak = std::max(worst.peak, next.peak);
    worst.heldMiB = std::max(worst.heldMiB, next.heldMiB);
  }
  std::printf(
      "hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s; item failed in %.2f s; memory grew "
      "%.1f MiB, held %+.1f MiB once its pipeline was freed\n",
      name, worst.longest, worst.longest <= 100 ? "" : "  MISSED", worst.seconds, worst.peak / 1048576.0,
      worst.heldMiB);
  std::fflush(stdout);
}

void printStoppedDuringFetchRow(const char* name) {
  const Run worst = worstOf(stoppedDuringFetch);
  std::printf("hostile: %-34s longest turn %8.1f ms (SDK); goal <= 100 ms%s\n", name, worst.longest,
              worst.longest <= 100 ? "" : "  MISSED");
  std::fflush(stdout);
}

}  // namespace otvbench
