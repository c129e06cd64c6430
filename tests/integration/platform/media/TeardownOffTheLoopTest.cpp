// A player's pipeline goes without holding the main loop: nothing of its teardown takes the C
// library's allocator locks process-wide, and a host switching live channels a thousand times never
// finds its loop stopped.
#include <glib.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <fstream>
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

// The longest the main loop stopped while the watch lives: the longest gap between two firings of a
// timer due every millisecond, less the time the main thread waited in it for a processor that other
// threads and processes held (the kernel's count of it, in /proc/thread-self/schedstat). What is
// left is the time the thread ran or slept: its own work, and every wait for a lock, a sleep or a
// process-wide call, which is what a fault holds the loop with. Without the kernel's count the whole
// gap counts.
class LoopStopWatch {
 public:
  LoopStopWatch()
      : lastTick_(RunLoop::main().now()),
        lastDelay_(processorWaitSeconds()),
        ticks_(RunLoop::main().schedule(0.001, true, [this] { tick(); })) {}
  ~LoopStopWatch() { ticks_.cancel(); }
  LoopStopWatch(const LoopStopWatch&) = delete;
  LoopStopWatch& operator=(const LoopStopWatch&) = delete;

  /// The longest stop so far, in seconds, and the longest gap between firings it was found in.
  double longestStop() const { return longestStop_; }
  double longestGap() const { return longestGap_; }
  bool countsProcessorWaits() const { return lastDelay_.has_value(); }

 private:
  // How long the calling thread has waited to run so far, in seconds.
  static std::optional<double> processorWaitSeconds() {
    std::ifstream schedstat("/proc/thread-self/schedstat");
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (!(schedstat >> running >> waiting)) return std::nullopt;
    return double(waiting) / 1e9;
  }

  void tick() {
    const double now = RunLoop::main().now();
    const std::optional<double> delay = processorWaitSeconds();
    const double gap = now - lastTick_;
    const double waited = delay && lastDelay_ ? *delay - *lastDelay_ : 0;
    if (gap - waited > longestStop_) {
      longestStop_ = gap - waited;
      longestGap_ = gap;
    }
    lastTick_ = now;
    lastDelay_ = delay;
  }

  double lastTick_;
  std::optional<double> lastDelay_;
  double longestStop_ = 0;
  double longestGap_ = 0;
  platform::runtime::Timer ticks_;
};

// A thousand switches between two live channels, 20 to 120 ms apart (a host's zapping, faster than
// a viewer's so that the case stays short): the main loop never stops for a second, and every
// pipeline let go of is stopped and freed, or set aside, at the end. How long its turns were is the
// benchmark's (bench/hostile, "stream: 1,000 live channel switches").
TEST_F(TeardownOffTheLoopTest, AThousandLiveChannelSwitchesNeverStopTheLoop) {
  constexpr int kSwitches = 1000;
  // A turn of the loop that makes a pipeline or hands one over takes milliseconds; a stop a viewer
  // sees is a fault (the allocator's trim, which stopped it for five seconds, held it this way).
  constexpr double kStopSeconds = 1;
  MediaTestServer first;
  MediaTestServer second;
  const std::string channels[] = {first.url(MediaTestServer::Resource::livePlaylist),
                                  second.url(MediaTestServer::Resource::livePlaylist)};
  std::mt19937 random(49);
  std::uniform_real_distribution<double> gap(0.02, 0.12);
  GStreamerMediaPlayer player;
  player.play();
  // The first channel's start loads GStreamer's decoders, whose registration holds the type
  // system's lock for a while on a busy machine: GStreamer's start-up, not a teardown. The watch
  // begins once it plays.
  player.replaceCurrentItem(channels[1]);
  RunLoop::main().runUntil([&] { return player.rate() == 1 || player.error(); }, 60);
  ASSERT_FALSE(player.error()) << *player.error();
  ASSERT_EQ(player.rate(), 1);
  LoopStopWatch stops;
  int refused = 0;
  for (int i = 0; i < kSwitches; ++i) {
    player.replaceCurrentItem(channels[i % 2]);
    if (player.error() && player.error()->starts_with("no new stream")) ++refused;
    const double until = RunLoop::main().now() + gap(random);
    RunLoop::main().runUntil([&] { return RunLoop::main().now() >= until; }, 1);
  }
  player.replaceCurrentItem(std::nullopt);
  RunLoop::main().runUntil([] { return PipelineTeardown::waitUntilIdle(0); }, 30);
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(0)) << "pipelines still wait to be stopped";
  EXPECT_LT(stops.longestStop(), kStopSeconds)
      << "the main loop stopped (" << stops.longestGap() << " s between two turns)";
  // Switches faster than stops end on a busy machine may meet the waiting bound: a refused item,
  // which the next switch replaces. Told, not failed.
  RecordProperty("refused", refused);
  RecordProperty("longestStopMilliseconds", int(stops.longestStop() * 1000));
  RecordProperty("longestGapMilliseconds", int(stops.longestGap() * 1000));
  RecordProperty("countsProcessorWaits", stops.countsProcessorWaits() ? "yes" : "no");
}

}  // namespace
}  // namespace otvtest
