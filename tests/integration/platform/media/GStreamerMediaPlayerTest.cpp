#include <cairo.h>
#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Media/AudioDevices.h"
#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/MediaTestServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;
using platform::runtime::RunLoop;
using Resource = MediaTestServer::Resource;

// Passes frames on to a VideoLayerView and counts them.
class CountingSink : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int width, int height, std::size_t stride, const std::uint8_t* bgrx) override {
    ++frames;
    return view.pushFrame(width, height, stride, bgrx);
  }
  bool showFrame(platform::render::VideoFrame frame) override {
    ++frames;
    return view.showFrame(std::move(frame));
  }
  void clearFrame() override { view.clearFrame(); }

  platform::render::VideoLayerView view;
  int frames = 0;
};

// Lets the main loop run for `seconds`.
void wait(double seconds) {
  RunLoop::main().runUntil([] { return false; }, seconds);
}

class GStreamerMediaPlayerTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!gst_init_check(nullptr, nullptr, nullptr)) GTEST_SKIP() << "GStreamer cannot start here";
    for (const auto& required : GStreamerMediaPlayer::defaultRequiredElements()) {
      GstElementFactory* factory = gst_element_factory_find(required.element.c_str());
      if (factory == nullptr) GTEST_SKIP() << "GStreamer element missing: " << required.element;
      gst_object_unref(factory);
    }
    player_ = std::make_unique<GStreamerMediaPlayer>();
    player_->setVideoSink(sink_);
    // Records each reported change as "<key> <value>".
    player_->addObserver(MediaPlayer::Key::rate,
                         [this] { changes_.push_back("rate " + std::to_string(int(player_->rate()))); });
    player_->addObserver(MediaPlayer::Key::playbackLikelyToKeepUp, [this] {
      changes_.push_back(player_->isPlaybackLikelyToKeepUp() ? "likely yes" : "likely no");
    });
    player_->addObserver(MediaPlayer::Key::error,
                         [this] { changes_.push_back(player_->error() ? "error" : "error none"); });
  }

  void start(Resource resource) {
    player_->replaceCurrentItem(server_.url(resource));
    player_->play();
  }
  // Runs the loop until the player is likely to keep up and has shown `frames` more frames.
  bool playsOn(int frames, double seconds = 15) {
    const int target = sink_->frames + frames;
    return RunLoop::main().runUntil(
        [&] { return player_->isPlaybackLikelyToKeepUp() && sink_->frames >= target; }, seconds);
  }
  std::string state() const {
    return "rate " + std::to_string(player_->rate()) + ", likely " +
           std::to_string(player_->isPlaybackLikelyToKeepUp()) + ", frames " + std::to_string(sink_->frames) +
           ", error " + player_->error().value_or("none");
  }

  MediaTestServer server_;
  std::shared_ptr<CountingSink> sink_ = std::make_shared<CountingSink>();
  std::unique_ptr<GStreamerMediaPlayer> player_;
  std::vector<std::string> changes_;
};

TEST_F(GStreamerMediaPlayerTest, RateIsOneFromPlayAndTheItemBecomesLikelyToKeepUpOncePlaying) {
  start(Resource::vodPlaylist);
  // Requested, not yet shown: the rate is there before any picture.
  EXPECT_EQ(changes_, (std::vector<std::string>{"likely no", "rate 1"}));
  EXPECT_EQ(sink_->frames, 0);

  ASSERT_TRUE(playsOn(3)) << state();
  ASSERT_GE(changes_.size(), 3u);
  EXPECT_EQ(changes_[2], "likely yes");
  EXPECT_FALSE(player_->error().has_value());
  cairo_surface_t* picture = sink_->view.frameSurface();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(picture), MediaTestServer::kVideoWidth);
  EXPECT_EQ(cairo_image_surface_get_height(picture), MediaTestServer::kVideoHeight);
}

TEST_F(GStreamerMediaPlayerTest, PauseAndResumeChangeTheRateAtOnce) {
  start(Resource::vodPlaylist);
  ASSERT_TRUE(playsOn(3)) << state();
  changes_.clear();

  player_->pause();
  EXPECT_EQ(changes_, std::vector<std::string>{"rate 0"});
  wait(0.3);
  const int frames = sink_->frames;
  wait(0.5);
  EXPECT_EQ(sink_->frames, frames) << "no picture moves while paused";
  EXPECT_EQ(changes_, std::vector<std::string>{"rate 0"}) << "a pause keeps the item likely to keep up";

  player_->play();
  EXPECT_EQ(changes_, (std::vector<std::string>{"rate 0", "rate 1"}));
  ASSERT_TRUE(playsOn(3)) << state();
}

TEST_F(GStreamerMediaPlayerTest, AnItemSetWithoutPlayShowsItsFirstPictureAndKeepsRateZero) {
  player_->replaceCurrentItem(server_.url(Resource::vodPlaylist));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->isPlaybackLikelyToKeepUp(); }, 15)) << state();
  EXPECT_EQ(changes_, (std::vector<std::string>{"likely no", "likely yes"}));
  EXPECT_EQ(player_->rate(), 0);

  // The prerolled picture is shown without the clock running, and no later one follows it.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return sink_->frames > 0; }, 15)) << state();
  wait(0.5);
  EXPECT_EQ(sink_->frames, 1) << "a paused item shows its first picture only";
  cairo_surface_t* picture = sink_->view.frameSurface();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(picture), MediaTestServer::kVideoWidth);
  EXPECT_EQ(player_->rate(), 0);
}

TEST_F(GStreamerMediaPlayerTest, TheEndOfAnItemMakesTheRateZero) {
  struct Case {
    const char* what;
    Resource resource;
    double seconds;
  };
  for (const Case& c : {Case{"HLS video on demand", Resource::vodPlaylist, MediaTestServer::kVodSeconds},
                        Case{"MP4", Resource::mp4, MediaTestServer::kMp4Seconds}}) {
    changes_.clear();
    start(c.resource);
    ASSERT_TRUE(playsOn(1)) << c.what << ": " << state();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->rate() == 0; }, c.seconds + 10))
        << c.what << ": " << state();
    EXPECT_EQ(changes_.back(), "rate 0") << c.what;
    EXPECT_FALSE(player_->error().has_value()) << c.what;
    EXPECT_GE(sink_->frames, 10) << c.what;

    player_->play();
    EXPECT_EQ(player_->rate(), 0) << c.what << ": an ended item does not play again";
  }
}

TEST_F(GStreamerMediaPlayerTest, ALiveStreamPlaysOnAcrossPlaylistReloads) {
  start(Resource::livePlaylist);
  ASSERT_TRUE(playsOn(3)) << state();
  const auto sequence = server_.liveMediaSequence();
  // The sliding playlist must have moved on at least once while playing.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return server_.liveMediaSequence() > sequence + 1; }, 6));
  ASSERT_TRUE(playsOn(10)) << state();
  EXPECT_EQ(player_->rate(), 1);
  EXPECT_FALSE(player_->error().has_value());
  EXPECT_EQ(std::count(changes_.begin(), changes_.end(), "rate 0"), 0) << "a live stream has no end";
}

TEST_F(GStreamerMediaPlayerTest, AnItemThatCannotPlayReportsItsErrorThenRateZero) {
  struct Case {
    const char* what;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"playlist answering 404", server_.url(Resource::missingPlaylist)},
      {"text served as a playlist", server_.url(Resource::notMediaPlaylist)},
      {"text served as an MP4", server_.url(Resource::notMediaMp4)},
      {"no URL at all", "not a url"},
      // GStreamer would play it: only http and https reach it.
      {"a playable local file", "file://" + std::string(OTV_TEST_FIXTURES_DIR) + "/media/clip.mp4"},
  };
  for (const Case& c : cases) {
    changes_.clear();
    player_->replaceCurrentItem(c.url);
    player_->play();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->error().has_value(); }, 15)) << c.what;
    EXPECT_FALSE(player_->error()->empty()) << c.what;
    EXPECT_EQ(player_->rate(), 0) << c.what;
    EXPECT_FALSE(player_->isPlaybackLikelyToKeepUp()) << c.what;
    EXPECT_EQ(sink_->frames, 0) << c.what;
    // The error is there before the rate falls, so a rate observer can tell it from a pause.
    const auto error = std::find(changes_.begin(), changes_.end(), "error");
    ASSERT_NE(error, changes_.end()) << c.what;
    EXPECT_EQ(std::find(error, changes_.end(), "rate 0") - error, 1) << c.what;

    player_->play();
    EXPECT_EQ(player_->rate(), 0) << c.what << ": a failed item does not play";
    // A new item clears the failure and tells the observers.
    changes_.clear();
    player_->replaceCurrentItem(std::nullopt);
    EXPECT_FALSE(player_->error().has_value()) << c.what;
    EXPECT_EQ(changes_, (std::vector<std::string>{"likely no", "error none"})) << c.what;
  }
}

TEST_F(GStreamerMediaPlayerTest, AMissingElementIsNamedWithItsPackageOnOneConsoleLine) {
  platform::runtime::LogCapture log;
  GStreamerMediaPlayer player({{"appsink", "gstreamer1.0-plugins-base"},
                               {"otvnosuchelement", "gstreamer1.0-plugins-elsewhere"}});
  player.replaceCurrentItem(server_.url(Resource::vodPlaylist));
  player.play();
  ASSERT_TRUE(player.error().has_value());
  EXPECT_EQ(*player.error(),
            "GStreamer element otvnosuchelement is missing: install the Debian package gstreamer1.0-plugins-elsewhere");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"GStreamerMediaPlayer: " + *player.error()});
  EXPECT_EQ(player.rate(), 0);
}

TEST_F(GStreamerMediaPlayerTest, ADestroyedPlayerReportsAndShowsNothingMore) {
  start(Resource::vodPlaylist);
  ASSERT_TRUE(playsOn(3)) << state();
  player_.reset();
  const auto heard = changes_.size();
  const int frames = sink_->frames;
  wait(0.5);
  EXPECT_EQ(changes_.size(), heard);
  EXPECT_EQ(sink_->frames, frames);
}

// A playlist comes from the stream's server: the addresses it lists must be http or https too,
// or the server could make the host read its files (or bind sockets) through the HLS demuxer.
TEST_F(GStreamerMediaPlayerTest, APlaylistListingAnythingButHttpFailsTheItemWithOneLine) {
  platform::runtime::LogCapture log;
  start(Resource::localFilePlaylist);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->error().has_value(); }, 15)) << state();
  EXPECT_EQ(*player_->error(), "refused a stream address: not http or https");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"GStreamerMediaPlayer: refused a stream address: not http or https"});
  wait(0.5);
  EXPECT_EQ(sink_->frames, 0) << "no picture of a local file";
  EXPECT_EQ(player_->rate(), 0);
}

// On a machine without a sound device the sound goes to a silent sink without a word: trying the
// default output there makes ALSA write its error lines to the host's standard error.
TEST_F(GStreamerMediaPlayerTest, WithoutASoundDeviceTheSoundGoesQuietlyToASilentSink) {
  using platform::media::AudioDevicePlaces;
  if (platform::media::audioOutputMayOpen(AudioDevicePlaces::ofThisProcess()))
    GTEST_SKIP() << "this machine has a sound device";
  g_unsetenv("OTV_FAKE_AUDIO_SINK");
  std::fflush(stderr);
  const int savedError = dup(STDERR_FILENO);
  std::FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  dup2(fileno(captured), STDERR_FILENO);
  start(Resource::vodPlaylist);
  const bool played = playsOn(3);
  std::fflush(stderr);
  dup2(savedError, STDERR_FILENO);
  close(savedError);
  std::rewind(captured);
  std::string written;
  for (int c = std::fgetc(captured); c != EOF; c = std::fgetc(captured)) written.push_back(char(c));
  std::fclose(captured);
  EXPECT_TRUE(played) << state();
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace otvtest
