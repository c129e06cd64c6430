#include <cairo.h>
#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/MediaTestServer.h"

namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;
using platform::runtime::RunLoop;
using otvtest::MediaTestServer;

// The GStreamer element the player needs for the test stream that is missing, if any.
std::string missingElement() {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return "GStreamer itself";
  for (const char* element : {"playbin3", "appsink", "hlsdemux", "tsdemux", "avdec_h264", "avdec_aac",
                              "souphttpsrc", "videoconvert"}) {
    GstElementFactory* factory = gst_element_factory_find(element);
    if (factory == nullptr) return element;
    gst_object_unref(factory);
  }
  return "";
}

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
    server_ = std::make_unique<MediaTestServer>();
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

  std::unique_ptr<MediaTestServer> server_;
  std::vector<std::string> changes_;
};

TEST_F(GStreamerMediaPlayerTest, PlaysAnHlsStreamIntoAVideoViewAndPauses) {
  auto sink = std::make_shared<CountingSink>();
  auto player = std::make_unique<GStreamerMediaPlayer>();
  record(*player);
  player->setVideoSink(sink);
  player->replaceCurrentItem(server_->url(MediaTestServer::Resource::vodPlaylist));
  player->play();

  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->rate() == 1 && sink->frames >= 3; }, 10))
      << "rate " << player->rate() << ", frames " << sink->frames << ", error " << player->error().value_or("none");
  EXPECT_TRUE(player->isPlaybackLikelyToKeepUp());
  EXPECT_TRUE(saw("likely yes"));
  EXPECT_FALSE(player->error().has_value());
  cairo_surface_t* picture = sink->view.frameSurface();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(picture), MediaTestServer::kVideoWidth);
  EXPECT_EQ(cairo_image_surface_get_height(picture), MediaTestServer::kVideoHeight);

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
      {"missing playlist (404)", server_->url(MediaTestServer::Resource::missingPlaylist)},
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
