// A player's pipeline goes without holding the main loop: nothing of its teardown takes the C
// library's allocator locks process-wide, and a host switching live channels a thousand times never
// finds its loop stopped.
#include <glib.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/MediaTestServer.h"

namespace otvtest {
// Calls of `malloc_trim` in this process: the program's own definition below comes before the C
// library's for every library it loads.
std::atomic<int> allocatorTrims{0};
}  // namespace otvtest

// Walks every arena under its lock: the main thread's allocations wait for it.
extern "C" int malloc_trim(size_t) noexcept {
  ++otvtest::allocatorTrims;
  return 0;
}

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::PipelineTeardown;
using platform::runtime::RunLoop;

class TeardownOffTheLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = missingMediaPlayerElement(); !missing.empty())
      OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
    ASSERT_TRUE(PipelineTeardown::waitUntilIdle(10));
  }
};

TEST_F(TeardownOffTheLoopTest, APipelineLetGoOfIsFreedWithoutTrimmingTheAllocator) {
  MediaTestServer server;
  const int before = allocatorTrims;
  {
    GStreamerMediaPlayer player;
    player.replaceCurrentItem(server.url(MediaTestServer::Resource::livePlaylist));
    player.play();
    RunLoop::main().runUntil([&] { return player.rate() == 1 || player.error(); }, 60);
    ASSERT_FALSE(player.error()) << *player.error();
    ASSERT_EQ(player.rate(), 1);
    // Stopped and freed on the teardown's threads, off the thread that made it.
    player.replaceCurrentItem(std::nullopt);
    ASSERT_TRUE(PipelineTeardown::waitUntilIdle(30));
  }
  EXPECT_EQ(allocatorTrims - before, 0) << "the allocator was trimmed, every arena locked in turn";
}

// A thousand switches between two live channels, 20 to 120 ms apart (a host's zapping, faster than
// a viewer's so that the case stays short): the main loop keeps turning throughout, and every
// pipeline let go of is stopped and freed, or set aside, at the end. How long its turns were is the
// benchmark's (bench/hostile, "stream: 1,000 live channel switches").
TEST_F(TeardownOffTheLoopTest, AThousandLiveChannelSwitchesNeverStopTheLoop) {
  constexpr int kSwitches = 1000;
  MediaTestServer first;
  MediaTestServer second;
  const std::string channels[] = {first.url(MediaTestServer::Resource::livePlaylist),
                                  second.url(MediaTestServer::Resource::livePlaylist)};
  std::mt19937 random(49);
  std::uniform_real_distribution<double> gap(0.02, 0.12);
  GStreamerMediaPlayer player;
  player.play();
  // The loop's longest stop, between two firings of a timer due every millisecond.
  double lastTick = RunLoop::main().now();
  double longestStop = 0;
  platform::runtime::Timer ticks = RunLoop::main().schedule(0.001, true, [&] {
    const double now = RunLoop::main().now();
    longestStop = std::max(longestStop, now - lastTick);
    lastTick = now;
  });
  int refused = 0;
  for (int i = 0; i < kSwitches; ++i) {
    player.replaceCurrentItem(channels[i % 2]);
    if (player.error() && player.error()->starts_with("no new stream")) ++refused;
    const double until = RunLoop::main().now() + gap(random);
    RunLoop::main().runUntil([&] { return RunLoop::main().now() >= until; }, 1);
  }
  player.replaceCurrentItem(std::nullopt);
  RunLoop::main().runUntil([] { return PipelineTeardown::waitUntilIdle(0); }, 30);
  ticks.cancel();
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(0)) << "pipelines still wait to be stopped";
  // Generous: a loop that stops for good stops far longer; a busy machine's long turns do not.
  EXPECT_LT(longestStop, 20) << "the main loop stopped";
  // Switches faster than stops end on a busy machine may meet the waiting bound: a refused item,
  // which the next switch replaces. Told, not failed.
  RecordProperty("refused", refused);
}

}  // namespace
}  // namespace otvtest
