// The playlists GStreamer's HLS demuxer fetches by itself (variants, the reloads of a live
// playlist) come from the stream's server like the first one: they are held to the same bounds.
#include <gio/gio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/PlaylistAddresses.h"
#include "Platform/Media/StreamSource.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/ThreadedHttpServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::runtime::RunLoop;

constexpr std::size_t kMiB = 1024 * 1024;

std::string master(const std::string& variant) {
  return "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\n" + variant + "\n";
}

// A playable media playlist of one segment, padded with comment lines to `bytes`.
std::string paddedPlaylist(std::size_t bytes) {
  std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
  const std::string padding = "#" + std::string(1023, 'x') + "\n";
  while (playlist.size() < bytes) playlist += padding;
  return playlist + "#EXTINF:2,\n/segment.ts\n#EXT-X-ENDLIST\n";
}

// `text` compressed with gzip, as a server sends a body with "Content-Encoding: gzip".
std::string gzipped(const std::string& text) {
  GZlibCompressor* compressor = g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, 9);
  std::string compressed;
  std::vector<char> out(256 * 1024);
  std::size_t consumed = 0;
  GConverterResult result = G_CONVERTER_CONVERTED;
  while (result != G_CONVERTER_FINISHED && result != G_CONVERTER_ERROR) {
    gsize read = 0, written = 0;
    result = g_converter_convert(G_CONVERTER(compressor), text.data() + consumed, text.size() - consumed, out.data(),
                                 out.size(), G_CONVERTER_INPUT_AT_END, &read, &written, nullptr);
    consumed += read;
    compressed.append(out.data(), written);
  }
  g_object_unref(compressor);
  return compressed;
}

// The hostile stream server: a master playlist naming a gzip bomb, one naming a variant far past
// 16 MiB, and a live playlist that gains `kLiveGrowth` segments at each reload.
class HostileStreamServer {
 public:
  static constexpr std::size_t kLiveGrowth = 750000;

  HostileStreamServer()
      : segment_(readFile(std::string(OTV_TEST_FIXTURES_DIR) + "/media/hls/segment00.ts")),
        bomb_(gzipped(paddedPlaylist(64 * kMiB))),
        huge_(paddedPlaylist(20 * kMiB)),
        server_("hostile-streams",
                [this](SoupServerMessage* message, const std::string& path) { answer(message, path); }) {}

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }
  const std::string& problem() const { return server_.problem(); }
  std::size_t bombBytes() const { return bomb_.size(); }
  int liveReloads() const { return liveRequests_.load() - 1; }
  // How often `path` was asked for.
  int asked(const std::string& path) const {
    std::lock_guard<std::mutex> guard(askedLock_);
    const auto found = asked_.find(path);
    return found == asked_.end() ? 0 : found->second;
  }

 private:
  static std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  void answer(SoupServerMessage* message, const std::string& path) {
    constexpr const char* kPlaylistType = "application/vnd.apple.mpegurl";
    {
      std::lock_guard<std::mutex> guard(askedLock_);
      ++asked_[path];
    }
    if (path == "/slow/variant.m3u8") return ThreadedHttpServer::respondDribbling(message);
    if (path == "/wide/variant.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, wide_);
    if (path == "/segment.ts") return ThreadedHttpServer::respond(message, "video/mp2t", segment_);
    if (path == "/bomb/master.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, master("variant.m3u8"));
    if (path == "/huge/master.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, master("variant.m3u8"));
    if (path == "/huge/variant.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, huge_);
    if (path == "/many/master.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, master("variant.m3u8"));
    if (path == "/many/variant.m3u8") return ThreadedHttpServer::respond(message, kPlaylistType, many_);
    if (path == "/bomb/variant.m3u8") {
      ThreadedHttpServer::respond(message, kPlaylistType, bomb_);
      soup_message_headers_replace(soup_server_message_get_response_headers(message), "Content-Encoding", "gzip");
      return;
    }
    if (path == "/growing.m3u8") {
      const int reloads = liveRequests_++;
      std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n";
      const std::size_t segments = 3 + std::size_t(reloads) * kLiveGrowth;
      playlist.reserve(playlist.size() + segments * 24);
      for (std::size_t i = 0; i < segments; ++i) playlist += "#EXTINF:1,\n/segment.ts\n";
      return ThreadedHttpServer::respond(message, kPlaylistType, playlist);
    }
    ThreadedHttpServer::respondStatus(message, SOUP_STATUS_NOT_FOUND);
  }


  // 100,001 segments in 1.6 MB: one more than a playlist may list.
  static std::string manySegments() {
    std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n";
    for (std::size_t i = 0; i <= platform::media::kMostPlaylistSegments; ++i) playlist += "#EXTINF:2,\n/segment.ts\n";
    return playlist + "#EXT-X-ENDLIST\n";
  }

  // 15 MiB: one tag line of bare "URI=" attributes, one quote, then a long word. Rewriting it took
  // minutes when each attribute was searched to the line's end.
  static std::string widePlaylist() {
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXT-X-OTV-WIDE:";
    while (playlist.size() < 10 * kMiB) playlist += "URI=";
    playlist += '"' + std::string(5 * kMiB, 'a') + "\n";
    return playlist + "#EXTINF:2,\n/segment.ts\n#EXT-X-ENDLIST\n";
  }

  const std::string segment_;
  const std::string bomb_;
  const std::string huge_;
  const std::string many_ = manySegments();
  const std::string wide_ = widePlaylist();
  std::atomic<int> liveRequests_{0};
  mutable std::mutex askedLock_;
  std::map<std::string, int> asked_;
  ThreadedHttpServer server_;
};

class StreamBoundsTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = missingMediaPlayerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    ASSERT_EQ(server_.problem(), "");
  }

  HostileStreamServer server_;
  std::unique_ptr<GStreamerMediaPlayer> player_ = std::make_unique<GStreamerMediaPlayer>();
};

// Before, each of these was fetched whole by the demuxer's own downloader, unchecked: a 1 MB gzip
// bomb took the host to gigabytes, as did a variant of millions of segments and a live playlist
// growing at each reload, while the item was told playing. A variant of more segments than a
// playlist may list was parsed whole by the demuxer, which kept a record of each.
TEST_F(StreamBoundsTest, APlaylistTheDemuxerFetchesItselfIsRefusedPastItsBounds) {
  struct Case {
    const char* what;
    const char* path;
    const char* refusal;
  };
  constexpr const char* kLarge = "refused a playlist larger than 16 MiB";
  ASSERT_LT(server_.bombBytes(), 1 * kMiB) << "the bomb is small on the wire";
  for (const Case& c : {Case{"a variant that inflates to 64 MiB", "/bomb/master.m3u8", kLarge},
                        Case{"a variant of 20 MiB", "/huge/master.m3u8", kLarge},
                        Case{"a live playlist growing at each reload", "/growing.m3u8", kLarge},
                        Case{"a variant of 100,001 segments in 1.6 MB", "/many/master.m3u8",
                             "refused a playlist of more than 100000 segments"}}) {
    SCOPED_TRACE(c.what);
    platform::runtime::LogCapture log;
    player_->replaceCurrentItem(server_.url(c.path));
    player_->play();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return player_->error().has_value(); }, 20));
    EXPECT_EQ(player_->error().value_or("none"), c.refusal);
    EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("GStreamerMediaPlayer: ") + c.refusal});
    EXPECT_EQ(player_->rate(), 0);
    player_->replaceCurrentItem(std::nullopt);
  }
  EXPECT_GE(server_.liveReloads(), 1) << "the live playlist was reloaded";
}

// Holds a playlist's rewriting until its stop is asked for, at most kRewriteHold, as a long
// rewriting would run on: a stop that does not reach the rewriting waits the hold out.
constexpr auto kRewriteHold = std::chrono::seconds(30);
std::atomic<bool> rewritingHeld{false};

void holdRewriting(const std::stop_token& stop) {
  rewritingHeld = true;
  const auto until = std::chrono::steady_clock::now() + kRewriteHold;
  while (!stop.stop_requested() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Stopping the source joins its streaming thread: before, that waited for the rewriting of a wide
// playlist (minutes). A fetch under way and a rewriting are cancelled now, so the stop returns at
// once, whatever the server is sending. (The player hands a pipeline it lets go of to a teardown
// thread: the element's own stop is timed here.)
TEST_F(StreamBoundsTest, StoppingDuringAPlaylistsFetchOrRewritingReturnsAtOnce) {
  ASSERT_TRUE(platform::media::registerStreamSource());
  struct ProbeGone {
    ~ProbeGone() { platform::media::setPlaylistRewriteProbe(nullptr); }
  } probeGone;
  struct Case {
    const char* what;
    const char* path;
    bool holdRewriting;
    double after;  // seconds after the playlist was asked for, or its rewriting held
  };
  for (const Case& c : {Case{"a playlist dribbling for a minute", "/slow/variant.m3u8", false, 0.5},
                        Case{"a wide playlist, just asked for", "/wide/variant.m3u8", false, 0},
                        Case{"a playlist being rewritten", "/wide/variant.m3u8", true, 0}}) {
    SCOPED_TRACE(c.what);
    rewritingHeld = false;
    platform::media::setPlaylistRewriteProbe(c.holdRewriting ? holdRewriting : nullptr);
    GError* error = nullptr;
    GstElement* source = gst_element_make_from_uri(
        GST_URI_SRC, platform::media::streamAddress(server_.url(c.path)).c_str(), nullptr, &error);
    ASSERT_NE(source, nullptr) << (error ? error->message : "");
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
    ASSERT_TRUE(gst_element_link(source, sink));
    const int before = server_.asked(c.path);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const auto reached = [&] { return c.holdRewriting ? rewritingHeld.load() : server_.asked(c.path) > before; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!reached() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(reached()) << "the source did not get that far";
    std::this_thread::sleep_for(std::chrono::duration<double>(c.after));
    const gint64 began = g_get_monotonic_time();
    gst_element_set_state(pipeline, GST_STATE_NULL);
    const double seconds = double(g_get_monotonic_time() - began) / G_USEC_PER_SEC;
    EXPECT_LT(seconds, 10) << "the stop waited for the fetch or the rewriting";
    gst_object_unref(pipeline);
  }
}

}  // namespace
}  // namespace otvtest
