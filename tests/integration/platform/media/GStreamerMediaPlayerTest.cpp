#include <cairo.h>
#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/RunLoop.h"

namespace otvtest {

namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;
using platform::runtime::RunLoop;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The GStreamer element the player needs for the test stream that is missing, if any.
std::string missingElement() {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return "GStreamer itself";
  for (const char* element : {"playbin3", "appsink", "hlsdemux", "tsdemux", "avdec_mpeg4", "souphttpsrc",
                              "videoconvert"}) {
    GstElementFactory* factory = gst_element_factory_find(element);
    if (factory == nullptr) return element;
    gst_object_unref(factory);
  }
  return "";
}

// Serves the files of one folder on 127.0.0.1 at a free port, from a thread and main context of
// its own: the player's streaming threads fetch from it while the test's main thread may be
// blocked inside a state change, so it must not depend on the main loop running.
class FolderServer {
 public:
  explicit FolderServer(std::string folder) : folder_(std::move(folder)), context_(g_main_context_new()) {
    loop_ = g_main_loop_new(context_, FALSE);
    g_main_context_push_thread_default(context_);
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, &FolderServer::handle, this, nullptr);
    GError* error = nullptr;
    if (soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
      GSList* uris = soup_server_get_uris(server_);
      port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
      g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    } else {
      ADD_FAILURE() << "cannot listen: " << error->message;
      g_clear_error(&error);
    }
    g_main_context_pop_thread_default(context_);
    thread_ = g_thread_new("folder-server", &FolderServer::serve, this);
  }
  ~FolderServer() {
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    g_thread_join(thread_);
    g_main_context_push_thread_default(context_);
    soup_server_disconnect(server_);
    g_object_unref(server_);
    g_main_context_pop_thread_default(context_);
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  FolderServer(const FolderServer&) = delete;
  FolderServer& operator=(const FolderServer&) = delete;

  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

 private:
  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
    auto* self = static_cast<FolderServer*>(data);
    gchar* contents = nullptr;
    gsize length = 0;
    const std::string name = path;
    if (name.find("..") != std::string::npos ||
        !g_file_get_contents((self->folder_ + name).c_str(), &contents, &length, nullptr)) {
      soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
      return;
    }
    const bool playlist = name.size() > 5 && name.compare(name.size() - 5, 5, ".m3u8") == 0;
    soup_server_message_set_response(message, playlist ? "application/vnd.apple.mpegurl" : "video/mp2t",
                                     SOUP_MEMORY_TAKE, contents, length);
    soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  }

  static gpointer serve(gpointer data) {
    auto* self = static_cast<FolderServer*>(data);
    g_main_context_push_thread_default(self->context_);
    g_main_loop_run(self->loop_);
    g_main_context_pop_thread_default(self->context_);
    return nullptr;
  }

  std::string folder_;
  GMainContext* context_;
  GMainLoop* loop_ = nullptr;
  GThread* thread_ = nullptr;
  SoupServer* server_ = nullptr;
  int port_ = 0;
};

// Passes frames on to a VideoLayerView and counts them.
class CountingSink : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override {
    ++frames;
    return view.pushFrame(width, height, stride, bgrx);
  }
  void clearFrame() override { view.clearFrame(); }

  platform::render::VideoLayerView view;
  int frames = 0;
};

class GStreamerMediaPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string missing = missingElement(); !missing.empty())
      GTEST_SKIP() << "GStreamer element or tool missing: " << missing;
    // Eight one-second segments of a 160x120 test picture, MPEG-4 video in MPEG-TS (made with
    // videotestsrc ! avenc_mpeg4 gop-size=15 ! mpeg4videoparse ! hlssink2 target-duration=1).
    const std::string dir = std::string(OTV_TEST_FIXTURES_DIR) + "/hls";
    server_ = std::make_unique<FolderServer>(dir);
  }

  // Records each reported change as "<key> <value>".
  void record(MediaPlayer& player) {
    player.addObserver(MediaPlayer::Key::rate,
                       [this, &player] { changes_.push_back("rate " + std::to_string(int(player.rate()))); });
    player.addObserver(MediaPlayer::Key::playbackLikelyToKeepUp, [this, &player] {
      changes_.push_back(player.isPlaybackLikelyToKeepUp() ? "likely yes" : "likely no");
    });
    player.addObserver(MediaPlayer::Key::error, [this, &player] {
      changes_.push_back("error " + player.error().value_or("none"));
    });
  }
  bool saw(const std::string& change) const {
    return std::find(changes_.begin(), changes_.end(), change) != changes_.end();
  }

  std::unique_ptr<FolderServer> server_;
  std::vector<std::string> changes_;
};

TEST_F(GStreamerMediaPlayerTest, PlaysAnHlsStreamIntoAVideoViewAndPauses) {
  auto sink = std::make_shared<CountingSink>();
  auto player = std::make_unique<GStreamerMediaPlayer>();
  record(*player);
  player->setVideoSink(sink);
  player->replaceCurrentItem(server_->url("playlist.m3u8"));
  player->play();

  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->rate() == 1 && sink->frames >= 3; }, 10))
      << "rate " << player->rate() << ", frames " << sink->frames << ", error " << player->error().value_or("none");
  EXPECT_TRUE(player->isPlaybackLikelyToKeepUp());
  EXPECT_TRUE(saw("likely yes"));
  EXPECT_FALSE(player->error().has_value());
  cairo_surface_t* picture = sink->view.frameSurface();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(picture), kWidth);
  EXPECT_EQ(cairo_image_surface_get_height(picture), kHeight);

  player->pause();
  EXPECT_EQ(player->rate(), 0);
  EXPECT_EQ(changes_.back(), "rate 0");
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(player->rate(), 0) << "nothing plays on after a pause";

  // Playing on after the pause, then the player goes while frames are flowing.
  player->play();
  const int before = sink->frames;
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->rate() == 1 && sink->frames > before; }, 10));
  player.reset();
  const auto heard = changes_.size();
  const int frames = sink->frames;
  RunLoop::main().runUntil([] { return false; }, 0.5);
  EXPECT_EQ(changes_.size(), heard) << "no report after destruction";
  EXPECT_EQ(sink->frames, frames) << "no frame after destruction";
}

TEST_F(GStreamerMediaPlayerTest, AnItemThatCannotPlayReportsAnError) {
  struct Case {
    const char* what;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"missing playlist (404)", server_->url("missing.m3u8")},
      {"no URL at all", "not a url"},
  };
  for (const Case& c : cases) {
    changes_.clear();
    GStreamerMediaPlayer player;
    record(player);
    player.replaceCurrentItem(c.url);
    player.play();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return player.error().has_value(); }, 10)) << c.what;
    EXPECT_FALSE(player.error()->empty()) << c.what;
    EXPECT_EQ(player.rate(), 0) << c.what;
    EXPECT_FALSE(player.isPlaybackLikelyToKeepUp()) << c.what;
    EXPECT_FALSE(saw("rate 1")) << c.what;

    // A new item clears the failure and tells the observers.
    changes_.clear();
    player.replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(player.error().has_value()) << c.what;
    EXPECT_TRUE(saw("error none")) << c.what;
  }
}

}  // namespace

}  // namespace otvtest
