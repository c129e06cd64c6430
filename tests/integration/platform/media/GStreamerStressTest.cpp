#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Render/VideoFrameSink.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/AddressSanitizer.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"
#include "support/PeerProcess.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::PipelineTeardown;
using platform::runtime::RunLoop;

// Counts frames without keeping them.
class FrameCounter : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int, int, std::size_t, const std::uint8_t*) override {
    ++frames;
    return true;
  }
  void clearFrame() override {}
  int frames = 0;
};

struct Started {
  std::unique_ptr<GStreamerMediaPlayer> player;
  std::shared_ptr<FrameCounter> sink;
};

// A few hundred players started at once in batches, HLS and MP4 alike, each group torn down at
// another point of its start: none may take the process down (GStreamer's playbin3 did, about
// once per batch), and the last group of every batch shows a picture.
TEST(GStreamerStressTest, HundredsOfPlayersStartAndStopInParallelBatches) {
  MediaTestServer server;
  // Instrumented, each GStreamer start costs many times more; two batches still mix every point.
  constexpr int kBatches = kUnderAddressSanitizer ? 2 : 8;
  constexpr int kGroupSize = 6;
  // Seconds after the start at which a group goes; the last group goes once it shows a frame.
  const std::vector<double> teardownAfter = {0, 0.02, 0.1, 0.3};
  int shown = 0;
  int failed = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    // Each batch starts once the last one's stops have ended: on a busy machine they may outlast
    // the teardown's bound and be set aside, and while too many are, new items are refused by
    // design (PipelineTeardownTest's cases), which is not what this case is about.
    // The stopping threads tell the main loop nothing when they end: it looks every 50 ms.
    const auto settled = [] { return PipelineTeardown::setAside() == 0 && PipelineTeardown::waitUntilIdle(0); };
    for (int look = 0; look < 2400 && !settled(); ++look) RunLoop::main().runUntil([] { return false; }, 0.05);
    ASSERT_TRUE(settled()) << PipelineTeardown::setAside() << " stops set aside never ended";
    std::vector<std::vector<Started>> groups(teardownAfter.size() + 1);
    int n = 0;
    for (auto& group : groups) {
      for (int i = 0; i < kGroupSize; ++i, ++n) {
        Started started{std::make_unique<GStreamerMediaPlayer>(), std::make_shared<FrameCounter>()};
        started.player->setVideoSink(started.sink);
        started.player->replaceCurrentItem(
            server.url(n % 3 == 2 ? MediaTestServer::Resource::mp4 : MediaTestServer::Resource::vodPlaylist));
        started.player->play();
        group.push_back(std::move(started));
      }
    }
    const double start = RunLoop::main().now();
    for (std::size_t g = 0; g < teardownAfter.size(); ++g) {
      RunLoop::main().runUntil([&] { return RunLoop::main().now() - start >= teardownAfter[g]; }, 1);
      for (Started& started : groups[g]) failed += started.player->error() ? 1 : 0;
      groups[g].clear();
    }
    auto& last = groups.back();
    RunLoop::main().runUntil(
        [&] {
          for (const Started& started : last)
            if (started.sink->frames == 0 && !started.player->error()) return false;
          return true;
        },
        15);
    for (const Started& started : last) {
      shown += started.sink->frames > 0 ? 1 : 0;
      failed += started.player->error() ? 1 : 0;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(shown, kBatches * kGroupSize);
}

// The HLS fixture served by a process of its own (peers/media/server.py), which the test
// takes away mid-stream as a backend goes away: killed (its connections reset, new ones refused)
// or frozen with SIGSTOP (connections stay open and nothing answers), then back on the same port.
// A killed server's successor starts while it is away and listens on cue, so the server is away
// for as long as the test says, however long Python takes to start.
class MediaPeer {
 public:
  MediaPeer() { listen(launch({})); }
  ~MediaPeer() { thaw(); }

  std::string liveUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/live/playlist.m3u8"; }
  bool running() const { return process_ != nullptr; }

  void freeze() {
    ::kill(process_->pid(), SIGSTOP);
    frozen_ = true;
  }
  void thaw() {
    if (frozen_ && process_) ::kill(process_->pid(), SIGCONT);
    frozen_ = false;
  }
  void kill() {
    ::kill(process_->pid(), SIGKILL);
    process_.reset();
    frozen_ = false;
    successor_ = launch({"--on-cue", std::to_string(port_)});
  }
  // Brings a killed server back on the port it had; running() tells whether it came.
  void restart() {
    if (successor_ && successor_->writeLine("")) listen(std::move(successor_));
  }

 private:
  static std::unique_ptr<PeerProcess> launch(std::vector<std::string> arguments) {
    PeerProcess::Options options;
    options.showErrors = false;
    arguments.insert(arguments.begin(), {"python3", std::string(OTV_TEST_PEERS_DIR) + "/media/server.py"});
    return std::make_unique<PeerProcess>(arguments, options);
  }
  // Takes `process` as the server once it listens.
  void listen(std::unique_ptr<PeerProcess> process) {
    const auto port = process->readNumberAfter("LISTENING ", PeerProcess::kStartSeconds);
    if (!port) return;
    port_ = *port;
    process_ = std::move(process);
  }

  std::unique_ptr<PeerProcess> process_;
  std::unique_ptr<PeerProcess> successor_;
  int port_ = 0;
  bool frozen_ = false;
};

double secondsSince(double start) { return RunLoop::main().now() - start; }

// Destroys `player` and gives the seconds that took on the main thread.
double destroy(std::unique_ptr<GStreamerMediaPlayer>& player) {
  const double start = RunLoop::main().now();
  player.reset();
  return secondsSince(start);
}

// HLS players started, stopped, paused and restarted in every order while their server goes away
// mid-start or mid-stream, killed or frozen, and comes back. GStreamer 1.22's hlsdemux2 aborted
// the process here within a few rounds (a freed mutex in one of its download callbacks); no
// player may take the process down or hold the main thread for long, each left running ends
// failed or playing, and once the server is back a new player shows a picture.
TEST(GStreamerStressTest, HlsStartsAndStopsInEveryOrderWhileTheServerStopsOrFreezesMidStream) {
  if (const std::string missing = missingGStreamerElement(); !missing.empty())
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  MediaPeer server;
  ASSERT_TRUE(server.running());
  enum class Away { killed, frozen };
  enum class Road { destroyed, pausedThenDestroyed, restarted, startedWhileAway, leftAlone };
  struct Case {
    const char* what;
    Away away;
    bool midStream;  // false: while the players start
  };
  const std::vector<Case> cases = {
      {"killed while starting", Away::killed, false},
      {"killed mid-stream", Away::killed, true},
      {"frozen while starting", Away::frozen, false},
      {"frozen mid-stream", Away::frozen, true},
  };
  constexpr int kRepeats = kUnderAddressSanitizer ? 1 : 3;
  const std::vector<Road> roads = {Road::destroyed, Road::pausedThenDestroyed, Road::restarted,
                                   Road::startedWhileAway, Road::leftAlone, Road::leftAlone};
  // A teardown that waits for a silent server would freeze the host's main loop.
  constexpr double kLongestTeardown = 5;
  double longestTeardown = 0;
  for (int repeat = 0; repeat < kRepeats; ++repeat) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string url = server.liveUrl();
      std::vector<std::unique_ptr<GStreamerMediaPlayer>> players;
      std::vector<std::shared_ptr<FrameCounter>> sinks;
      // A short stall bound: a player the server's absence left with no media fails within it.
      GStreamerMediaPlayer::Options options;
      options.stallSeconds = 4;
      const auto startPlayer = [&](std::size_t i) {
        players[i] = std::make_unique<GStreamerMediaPlayer>(options);
        players[i]->setVideoSink(sinks[i]);
        players[i]->replaceCurrentItem(url);
        players[i]->play();
      };
      for (std::size_t i = 0; i < roads.size(); ++i) {
        players.emplace_back();
        sinks.push_back(std::make_shared<FrameCounter>());
        if (roads[i] != Road::startedWhileAway) startPlayer(i);
      }
      if (c.midStream) {
        // The players started before the server goes away all show pictures.
        RunLoop::main().runUntil(
            [&] { return std::count_if(sinks.begin(), sinks.end(), [](const auto& s) { return s->frames > 0; }) >= 5; },
            15);
      } else {
        RunLoop::main().runUntil([] { return false; }, 0.05 * repeat);
      }
      if (c.away == Away::killed) server.kill(); else server.freeze();

      // Each road in turn, a little apart, while the server is away.
      for (std::size_t i = 0; i < roads.size(); ++i) {
        RunLoop::main().runUntil([] { return false; }, 0.15);
        switch (roads[i]) {
          case Road::destroyed:
            longestTeardown = std::max(longestTeardown, destroy(players[i]));
            break;
          case Road::pausedThenDestroyed:
            players[i]->pause();
            RunLoop::main().runUntil([] { return false; }, 0.2);
            longestTeardown = std::max(longestTeardown, destroy(players[i]));
            break;
          case Road::restarted:
            players[i]->replaceCurrentItem(url);
            players[i]->play();
            break;
          case Road::startedWhileAway:
            startPlayer(i);
            break;
          case Road::leftAlone:
            break;
        }
      }
      RunLoop::main().runUntil([] { return false; }, 1.5);
      if (c.away == Away::killed) server.restart(); else server.thaw();
      ASSERT_TRUE(server.running());
      RunLoop::main().runUntil([] { return false; }, 1);
      // Each one plays again or fails: none is left asking to play with no word (a player's rate
      // turns 1 once its media has come).
      const auto playingOrFailed = [](const auto& player) { return !player || player->error() || player->rate() == 1; };
      RunLoop::main().runUntil([&] { return std::all_of(players.begin(), players.end(), playingOrFailed); },
                               options.stallSeconds + 6);
      for (auto& player : players) {
        if (!player) continue;
        EXPECT_TRUE(playingOrFailed(player));
        longestTeardown = std::max(longestTeardown, destroy(player));
      }

      auto fresh = std::make_unique<GStreamerMediaPlayer>();
      auto sink = std::make_shared<FrameCounter>();
      fresh->setVideoSink(sink);
      fresh->replaceCurrentItem(url);
      fresh->play();
      EXPECT_TRUE(RunLoop::main().runUntil([&] { return sink->frames > 0 || fresh->error(); }, 20));
      EXPECT_GT(sink->frames, 0) << "error: " << fresh->error().value_or("none");
      longestTeardown = std::max(longestTeardown, destroy(fresh));
    }
  }
  EXPECT_LT(longestTeardown, kLongestTeardown);
}

}  // namespace
}  // namespace otvtest
