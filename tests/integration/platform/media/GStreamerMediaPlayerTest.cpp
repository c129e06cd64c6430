#include <cairo.h>
#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Media/AudioDevices.h"
#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"
#include "support/ScratchFolder.h"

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
    if (const auto missing = missingMediaPlayerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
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
    return RunLoop::main().runUntil([&] { return player_->isPlaybackLikelyToKeepUp() && sink_->frames >= target; },
                                    seconds);
  }
  // Plays `url` and expects the item to fail with `error` within 15 s, told on one console line.
  void expectFailure(const std::string& url, const std::string& error) {
    platform::runtime::LogCapture log;
    player_->replaceCurrentItem(url);
    player_->play();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return player_->error().has_value(); }, 15)) << state();
    EXPECT_EQ(player_->error().value_or("none"), error);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"GStreamerMediaPlayer: " + error});
    EXPECT_EQ(player_->rate(), 0);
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

TEST_F(GStreamerMediaPlayerTest, RateIsOneOnceTheMediaIsThereJustBeforeTheItemIsLikelyToKeepUp) {
  start(Resource::vodPlaylist);
  // Asked to play, nothing shown yet: neither the rate nor the flag moves before the media.
  EXPECT_EQ(changes_, std::vector<std::string>{"likely no"});
  EXPECT_EQ(sink_->frames, 0);

  ASSERT_TRUE(playsOn(3)) << state();
  ASSERT_GE(changes_.size(), 3u);
  EXPECT_EQ(changes_[1], "rate 1");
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
    // Nothing played: the rate never was 1, and the error was told.
    EXPECT_EQ(std::count(changes_.begin(), changes_.end(), "rate 1"), 0) << c.what;
    EXPECT_EQ(std::count(changes_.begin(), changes_.end(), "error"), 1) << c.what;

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
  GStreamerMediaPlayer::Options options;
  options.requiredElements = {{"appsink", "gstreamer1.0-plugins-base"},
                              {"otvnosuchelement", "gstreamer1.0-plugins-elsewhere"}};
  GStreamerMediaPlayer player(options);
  player.replaceCurrentItem(server_.url(Resource::vodPlaylist));
  player.play();
  // At once, or from a main-loop event once GStreamer has started.
  RunLoop::main().runUntil([&player] { return player.error().has_value(); }, 10);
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
  expectFailure(server_.url(Resource::localFilePlaylist), "refused a stream address: not http or https");
  wait(0.5);
  EXPECT_EQ(sink_->frames, 0) << "no picture of a local file";
}

// The process's standard input is a pipe holding a few bytes for the life of the object; its
// writing end stays open, as a terminal's would, so a reader waits for more.
class PipeOnStandardInput {
 public:
  PipeOnStandardInput() {
    if (pipe(ends_) != 0) return;
    saved_ = dup(STDIN_FILENO);
    dup2(ends_[0], STDIN_FILENO);
    static const char kBytes[] = "host input the SDK must never read\n";
    written_ = static_cast<int>(write(ends_[1], kBytes, sizeof kBytes - 1));
  }
  ~PipeOnStandardInput() {
    if (saved_ >= 0) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    }
    for (int end : ends_)
      if (end >= 0) close(end);
  }
  PipeOnStandardInput(const PipeOnStandardInput&) = delete;
  PipeOnStandardInput& operator=(const PipeOnStandardInput&) = delete;

  bool ready() const { return saved_ >= 0 && written_ > 0; }
  // Whether every byte written is still there.
  bool unread() const {
    int waiting = 0;
    return ioctl(ends_[0], FIONREAD, &waiting) == 0 && waiting == written_;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
  int written_ = 0;
};

// Tells whether anything opened a file of `folder` since the object was made.
class OpenWatch {
 public:
  explicit OpenWatch(const std::filesystem::path& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool ready() const { return fd_ >= 0; }
  bool anythingOpened() const {
    alignas(inotify_event) char events[4096];
    return read(fd_, events, sizeof events) > 0;
  }

 private:
  int fd_;
};

// The addresses a playlist lists come from the stream's server. GStreamer's HLS demuxer fetches
// variant playlists and keys itself, outside the pipeline, with a source for whatever scheme they
// name: a variant or key on fd://0 would read the host's standard input (and wait there for more),
// one on file:// would open the host's files. The item fails before the demuxer reads the
// playlist, as for any other refused address, and nothing is opened or read; also when the key
// is named by a variant the demuxer fetched itself.
TEST_F(GStreamerMediaPlayerTest, APlaylistNamingAVariantOrKeyOutsideHttpFailsBeforeAnythingIsRead) {
  ScratchFolder scratch;
  const std::string local = "file://" + scratch.file("variant.m3u8").string();
  const std::string localKey = "file://" + scratch.file("key").string();
  const auto master = [](const std::string& variant) {
    return "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\n" + variant + "\n";
  };
  const auto encrypted = [](const std::string& key) {
    return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-KEY:METHOD=AES-128,URI=\"" + key +
           "\"\n#EXTINF:2,\n/vod/segment00.ts\n#EXT-X-ENDLIST\n";
  };
  MediaTestServer hostile({{"/variant-on-input.m3u8", master("fd://0")},
                           {"/variant-in-file.m3u8", master(local)},
                           {"/key-on-input.m3u8", encrypted("fd://0")},
                           {"/key-in-file.m3u8", encrypted(localKey)},
                           // The variant the demuxer fetches itself names the key.
                           {"/variant-with-key-on-input.m3u8", master("/key-on-input.m3u8")},
                           {"/variant-with-key-in-file.m3u8", master("/key-in-file.m3u8")}});
  // Were they read, the local variant would play and the local key would be taken.
  scratch.write("variant.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" +
                                    hostile.url("/vod/segment00.ts") + "\n#EXT-X-ENDLIST\n");
  scratch.write("key", "0123456789abcdef");

  for (const char* path : {"/variant-on-input.m3u8", "/variant-in-file.m3u8", "/key-on-input.m3u8", "/key-in-file.m3u8",
                           "/variant-with-key-on-input.m3u8", "/variant-with-key-in-file.m3u8"}) {
    SCOPED_TRACE(path);
    PipeOnStandardInput input;
    OpenWatch opens(scratch.path());
    ASSERT_TRUE(input.ready() && opens.ready());
    expectFailure(hostile.url(path), "refused a stream address: not http or https");
    player_->replaceCurrentItem(std::nullopt);
    EXPECT_TRUE(input.unread()) << "the host's standard input was read";
    EXPECT_FALSE(opens.anythingOpened()) << "a local file was opened";
  }
}

// The demuxer gathers a playlist whole before reading it: one without end would take the host's
// memory. A playable playlist padded past 16 MiB with comment lines fails the item.
TEST_F(GStreamerMediaPlayerTest, APlaylistLongerThan16MiBFailsTheItem) {
  std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n";
  const std::string padding = "#" + std::string(1023, 'x') + "\n";
  while (playlist.size() <= 16 * 1024 * 1024) playlist += padding;
  playlist += "#EXTINF:2,\n/vod/segment00.ts\n#EXT-X-ENDLIST\n";
  MediaTestServer hostile({{"/long.m3u8", std::move(playlist)}});
  expectFailure(hostile.url("/long.m3u8"), "refused a playlist larger than 16 MiB");
  EXPECT_EQ(sink_->frames, 0);
}

// GStreamer's other adaptive demuxers fetch documents their manifest names through the same
// kind of downloader, which no check of ours sees: a DASH manifest's clock source on file://
// opened the host's files. Only HLS, whose playlists are checked, plays.
TEST_F(GStreamerMediaPlayerTest, AnAdaptiveStreamOtherThanHlsFailsBeforeItsManifestIsRead) {
  ScratchFolder scratch;
  scratch.write("clock", "2024-01-01T00:00:00Z");
  MediaTestServer hostile(
      {{"/clock.mpd",
        "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"dynamic\" "
        "profiles=\"urn:mpeg:dash:profile:isoff-live:2011\" availabilityStartTime=\"2024-01-01T00:00:00Z\" "
        "minimumUpdatePeriod=\"PT2S\" minBufferTime=\"PT1S\">"
        "<UTCTiming schemeIdUri=\"urn:mpeg:dash:utc:http-xsdate:2014\" value=\"file://" +
            scratch.file("clock").string() +
            "\"/><Period id=\"p\" start=\"PT0S\"><AdaptationSet mimeType=\"video/mp2t\">"
            "<Representation id=\"r\" bandwidth=\"800000\"><SegmentTemplate media=\"/vod/segment00.ts?$Number$\" "
            "duration=\"2\" startNumber=\"1\"/></Representation></AdaptationSet></Period></MPD>\n"}});
  OpenWatch opens(scratch.path());
  ASSERT_TRUE(opens.ready());
  expectFailure(hostile.url("/clock.mpd"), "refused an adaptive stream other than HLS");
  wait(1);
  player_->replaceCurrentItem(std::nullopt);
  EXPECT_FALSE(opens.anythingOpened()) << "a local file was opened";
}

// On a machine without a sound device the sound goes to a silent sink without a word: trying the
// default output there makes ALSA write its error lines to the host's standard error.
TEST_F(GStreamerMediaPlayerTest, WithoutASoundDeviceTheSoundGoesQuietlyToASilentSink) {
  using platform::media::AudioDevicePlaces;
  if (platform::media::audioOutputMayOpen(AudioDevicePlaces::ofThisProcess()))
    OTV_CANNOT_RUN_HERE("this machine has a sound device");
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
