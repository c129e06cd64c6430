// A stream that stops coming: the player tells no rate and no "likely to keep up" before the
// item's media, and fails the item once it made no progress for its stall limit, here a short
// one so that the test stays fast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoFrameSink.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/LoopbackPeer.h"
#include "support/MediaTestServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::MediaPlayer;
using platform::runtime::RunLoop;

constexpr double kStallLimitSeconds = 2;

class StallFrameCounter : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int, int, std::size_t, const std::uint8_t*) override { return ++frames, true; }
  bool showFrame(platform::render::VideoFrame) override { return ++frames, true; }
  void clearFrame() override {}
  int frames = 0;
};

class StalledStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = missingMediaPlayerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    makePlayer();
  }

  // A new player with a short stall limit, observed.
  void makePlayer(double stallSeconds = kStallLimitSeconds) {
    GStreamerMediaPlayer::Options options;
    options.stallSeconds = stallSeconds;
    player_ = std::make_unique<GStreamerMediaPlayer>(options);
    player_->setVideoSink(sink_);
    player_->addObserver(MediaPlayer::Key::rate, [this] { heard("rate " + std::to_string(int(player_->rate()))); });
    player_->addObserver(MediaPlayer::Key::playbackLikelyToKeepUp,
                         [this] { heard(player_->isPlaybackLikelyToKeepUp() ? "likely yes" : "likely no"); });
    player_->addObserver(MediaPlayer::Key::error, [this] { heard(player_->error() ? "error" : "error none"); });
  }

  void heard(const std::string& change) { changes_.push_back(change); }
  void start(const std::string& url) {
    changes_.clear();
    player_->replaceCurrentItem(url);
    player_->play();
  }
  // Seconds from now until the item fails, or nothing within `seconds`.
  std::optional<double> secondsToFailure(double seconds) {
    const double began = RunLoop::main().now();
    if (!RunLoop::main().runUntil([&] { return player_->error().has_value(); }, seconds)) return std::nullopt;
    return RunLoop::main().now() - began;
  }
  std::string changes() const {
    std::string joined;
    for (const auto& change : changes_) joined += change + "; ";
    return joined;
  }

  std::shared_ptr<StallFrameCounter> sink_ = std::make_shared<StallFrameCounter>();
  std::unique_ptr<GStreamerMediaPlayer> player_;
  std::vector<std::string> changes_;
};

// Before, a master playlist that never came was likely to keep up within a second, and the rate
// was 1 from play(); a server that sent half of each segment and held the connection left the item
// buffering for minutes (each request failed at its own limit, and the demuxer tried the next).
TEST_F(StalledStreamTest, AStreamThatStopsComingFailsAtTheStallLimitWithoutPlayingFirst) {
  LoopbackPeer server("media/stalls.py");
  struct Case {
    const char* what;
    std::string path;
    // Half a segment may hold pictures enough to play a moment before the stall.
    bool someMedia;
  };
  for (const Case& c : {Case{"a master playlist that never comes", "/held/playlist.m3u8", false},
                        Case{"half of each segment, then a held connection", "/half/playlist.m3u8", true}}) {
    SCOPED_TRACE(c.what);
    platform::runtime::LogCapture log;
    makePlayer();
    start(server.baseUrl() + c.path);
    const auto failedAfter = secondsToFailure(kStallLimitSeconds + 20);
    ASSERT_TRUE(failedAfter.has_value()) << changes();
    std::printf("[ figures  ] %s: failed after %.2f s (limit %g s)\n", c.what, *failedAfter, kStallLimitSeconds);
    EXPECT_GE(*failedAfter, kStallLimitSeconds);
    EXPECT_EQ(player_->error().value_or(""), "the stream made no progress for 2 s");
    const std::vector<std::string> noMedia{"likely no", "error"};
    if (!c.someMedia || changes_ == noMedia) {
      EXPECT_EQ(changes_, noMedia) << "nothing plays before the media";
    } else {
      // Played from the half segment's pictures, then failed at the stall: the error comes before
      // the rate falls.
      ASSERT_GE(changes_.size(), 4u) << changes();
      EXPECT_EQ(std::vector<std::string>(changes_.begin(), changes_.begin() + 2),
                (std::vector<std::string>{"likely no", "rate 1"}))
          << changes();
      EXPECT_EQ(std::vector<std::string>(changes_.end() - 2, changes_.end()),
                (std::vector<std::string>{"error", "rate 0"}))
          << changes();
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{"GStreamerMediaPlayer: the stream made no progress for 2 s"});
    EXPECT_EQ(player_->rate(), 0);
  }
}

// Before, a live playlist whose reload never came was told after 133 s.
TEST_F(StalledStreamTest, ALiveStreamWhoseReloadNeverComesFailsOnceItsMediaRanOut) {
  // The item must play before it stalls: its first picture, under the sanitizers on a machine busy
  // with other players, may come later than the short limit.
  constexpr double kLiveStallSeconds = 10;
  makePlayer(kLiveStallSeconds);
  LoopbackPeer server("media/stalls.py");
  platform::runtime::LogCapture log;
  start(server.baseUrl() + "/reload/playlist.m3u8");
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->isPlaybackLikelyToKeepUp(); }, 15))
      << changes() << player_->error().value_or("");
  const double began = RunLoop::main().now();
  const auto failedAfter = secondsToFailure(3 * 2 + kLiveStallSeconds + 20);
  ASSERT_TRUE(failedAfter.has_value()) << changes();
  std::printf("[ figures  ] a live reload that never comes: failed %.2f s after the start of playback\n",
              RunLoop::main().now() - began);
  EXPECT_EQ(player_->error().value_or(""), "the stream made no progress for 10 s");
  EXPECT_GT(sink_->frames, 10) << "what came played first";
  // The error comes before the rate falls, so an observer of the rate tells it from a pause.
  const auto error = std::find(changes_.begin(), changes_.end(), "error");
  ASSERT_NE(error, changes_.end()) << changes();
  EXPECT_EQ(std::find(error, changes_.end(), "rate 0") - error, 1) << changes();
}

TEST_F(StalledStreamTest, AnHonestStreamPlaysOnPastTheStallLimitAndAPauseDoesNotCount) {
  // Long enough for the first picture of a start under the sanitizers on a busy machine.
  constexpr double kHonestStallSeconds = 5;
  makePlayer(kHonestStallSeconds);
  MediaTestServer server;
  start(server.url(MediaTestServer::Resource::livePlaylist));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player_->isPlaybackLikelyToKeepUp(); }, 15)) << changes();
  EXPECT_EQ(changes_, (std::vector<std::string>{"likely no", "rate 1", "likely yes"}))
      << "the rate comes with the media";
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return sink_->frames > 0; }, 5));

  const int frames = sink_->frames;
  EXPECT_FALSE(secondsToFailure(2 * kHonestStallSeconds)) << player_->error().value_or("");
  EXPECT_GT(sink_->frames, frames + 10);

  player_->pause();
  EXPECT_FALSE(secondsToFailure(1.5 * kHonestStallSeconds)) << "a paused item is not stalled";
  changes_.clear();
  player_->play();
  EXPECT_EQ(changes_, std::vector<std::string>{"rate 1"}) << "a started item plays at once";
  const int resumed = sink_->frames;
  EXPECT_FALSE(secondsToFailure(1.5 * kHonestStallSeconds)) << player_->error().value_or("");
  EXPECT_GT(sink_->frames, resumed + 10);
}

}  // namespace
}  // namespace otvtest
