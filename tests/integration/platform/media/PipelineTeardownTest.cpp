#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "HeldPipeline.h"
#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Media/MediaExit.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Timer.h"
#include "support/AddressSanitizer.h"
#include "support/CannotRunHere.h"
#include "support/GStreamerAvailability.h"
#include "support/RefusedStdThreads.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::media::PipelineTeardown;
using platform::runtime::RunLoop;
using namespace std::chrono_literals;

// Whether a pipeline has been freed, told by a weak reference.
struct Freed {
  std::atomic<bool> yes{false};
  void watch(GstElement* pipeline) {
    g_object_weak_ref(
        G_OBJECT(pipeline), [](gpointer self, GObject*) { static_cast<Freed*>(self)->yes = true; }, this);
  }
};

// What every stuck element waits for: their change from PAUSED to READY blocks until the test lets
// them all go (or, so that a fault shows as a failure and not as a hang, for two minutes).
struct StuckGate {
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  std::atomic<int> entered{0};

  void hold() {
    ++entered;
    std::unique_lock<std::mutex> guard(lock);
    opened.wait_for(guard, 120s, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    opened.notify_all();
  }
  void close() {
    std::lock_guard<std::mutex> guard(lock);
    open = false;
    entered = 0;
  }
};

StuckGate& stuckGate() {
  static StuckGate gate;
  return gate;
}

// An element whose stop never ends until the gate opens, as a demuxer that pushes into a full queue
// while a streaming thread waits for the lock it holds.
GstElementClass* stuckParentClass = nullptr;

GstStateChangeReturn stuckChangeState(GstElement* element, GstStateChange transition) {
  if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) stuckGate().hold();
  return stuckParentClass->change_state(element, transition);
}

GType stuckElementType() {
  static const GType type = g_type_register_static_simple(
      GST_TYPE_ELEMENT, "OtvTestStuckStop", sizeof(GstElementClass),
      [](gpointer klass, gpointer) {
        stuckParentClass = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
        GST_ELEMENT_CLASS(klass)->change_state = &stuckChangeState;
      },
      sizeof(GstElement), nullptr, GTypeFlags(0));
  return type;
}

// A playing pipeline holding one stuck element.
GstElement* stuckPipeline() {
  GstElement* pipeline = gst_pipeline_new(nullptr);
  gst_bin_add(GST_BIN(pipeline), GST_ELEMENT(g_object_new(stuckElementType(), nullptr)));
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  return pipeline;
}

// Counts the main loop's turns through a timer firing every millisecond, which also has the loop
// look at what it waits for every millisecond.
class LoopTurns {
 public:
  LoopTurns() : timer_(RunLoop::main().schedule(0.001, true, [this] { ++count; })) {}
  ~LoopTurns() { timer_.cancel(); }
  LoopTurns(const LoopTurns&) = delete;
  LoopTurns& operator=(const LoopTurns&) = delete;
  int count = 0;

 private:
  platform::runtime::Timer timer_;
};

std::size_t linesHolding(const platform::runtime::LogCapture& log, const std::string& text) {
  return std::size_t(std::count_if(log.lines().begin(), log.lines().end(),
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

class PipelineTeardownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    stuckGate().close();
    ASSERT_TRUE(PipelineTeardown::waitUntilIdle(10));
    ASSERT_EQ(PipelineTeardown::setAside(), 0u);
  }
  void TearDown() override {
    stuckGate().release();
    EXPECT_TRUE(PipelineTeardown::waitUntilIdle(15));
    LoopTurns turns;
    RunLoop::main().runUntil([] { return PipelineTeardown::setAside() == 0; }, 15);
    EXPECT_EQ(PipelineTeardown::setAside(), 0u) << "a set-aside stop did not end once its element let go";
  }
};

TEST_F(PipelineTeardownTest, APipelineIsStoppedAndFreedAfterItsStreamingThreadLetsGoWithoutWaitingForIt) {
  Gate gate;
  GstElement* pipeline = playingPipeline(&gate);
  ASSERT_NE(pipeline, nullptr);
  ASSERT_TRUE(gate.entered()) << "the streaming thread never reached the gate";
  Freed freed;
  freed.watch(pipeline);

  PipelineTeardown::stopAndRelease(pipeline);
  EXPECT_FALSE(gate.released()) << "the caller waited for the streaming thread";
  EXPECT_FALSE(PipelineTeardown::waitUntilIdle(0.05)) << "stopped though its streaming thread is held";
  EXPECT_FALSE(freed.yes);

  gate.open();
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(10));
  EXPECT_TRUE(freed.yes);
}

// Stops that never end hold up neither the caller nor the pipelines behind them: each is set aside
// (one console line each), fresh threads stop the rest, and the main loop turns throughout.
TEST_F(PipelineTeardownTest, StopsThatNeverEndAreSetAsideAndFreshThreadsStopTheRest) {
  constexpr int kStuck = PipelineTeardown::kMostStopping;
  platform::runtime::LogCapture log;
  LoopTurns turns;
  std::vector<std::unique_ptr<Freed>> stuck;
  for (int i = 0; i < kStuck; ++i) {
    GstElement* pipeline = stuckPipeline();
    stuck.push_back(std::make_unique<Freed>());
    stuck.back()->watch(pipeline);
    PipelineTeardown::stopAndRelease(pipeline);
  }
  RunLoop::main().runUntil([] { return stuckGate().entered == kStuck; }, 10);
  ASSERT_EQ(stuckGate().entered, kStuck) << "the stuck pipelines' stops did not all begin";

  // More than the waiting bound, each handed over while the stuck stops hold every stopping place.
  std::vector<std::unique_ptr<Freed>> rest;
  for (int i = 0; i < PipelineTeardown::kMostWaiting + 2; ++i) {
    GstElement* pipeline = playingPipeline(nullptr);
    ASSERT_NE(pipeline, nullptr);
    rest.push_back(std::make_unique<Freed>());
    rest.back()->watch(pipeline);
    PipelineTeardown::stopAndRelease(pipeline);
    EXPECT_FALSE(rest.back()->yes) << "pipeline " << i << " was stopped on the caller's thread";
  }
  const PipelineTeardown::Refusal waiting{
      "no new stream: " + std::to_string(PipelineTeardown::kMostWaiting + 2) + " pipelines still wait to be stopped",
      true};
  EXPECT_EQ(PipelineTeardown::refusal(), waiting);

  const int turnsBefore = turns.count;
  const auto allFreed = [&] {
    return std::all_of(rest.begin(), rest.end(), [](const auto& freed) { return bool(freed->yes); });
  };
  RunLoop::main().runUntil(allFreed, 60);
  EXPECT_TRUE(allFreed()) << "the pipelines behind the stuck ones were not stopped";
  EXPECT_GT(turns.count, turnsBefore) << "the main loop did not turn while the stops were stuck";
  // A pipeline's freeing is told from its stopping thread just before that thread counts it done.
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(10));
  EXPECT_EQ(PipelineTeardown::setAside(), std::size_t(kStuck));
  for (const auto& freed : stuck) EXPECT_FALSE(freed->yes);
  const auto told = [](int count) {
    return "PipelineTeardown: set aside a pipeline whose stop did not end within 3 s (" + std::to_string(count) +
           " set aside)";
  };
  RunLoop::main().runUntil([&] { return linesHolding(log, told(kStuck)) > 0; }, 5);
  RunLoop::main().runUntil([] { return false; }, 0.1);
  EXPECT_EQ(linesHolding(log, "PipelineTeardown:"), std::size_t(kStuck)) << "one line for each stop given up";
  for (int count = 1; count <= kStuck; ++count) EXPECT_EQ(linesHolding(log, told(count)), 1u) << count;

  // Once their element lets go, the set-aside stops end and free their pipelines.
  stuckGate().release();
  const auto stuckFreed = [&] {
    return std::all_of(stuck.begin(), stuck.end(), [](const auto& freed) { return bool(freed->yes); });
  };
  // Each is freed just before its stopping thread counts it no longer set aside.
  RunLoop::main().runUntil([&] { return stuckFreed() && PipelineTeardown::setAside() == 0; }, 15);
  EXPECT_TRUE(stuckFreed());
  EXPECT_EQ(PipelineTeardown::setAside(), 0u);
  EXPECT_FALSE(PipelineTeardown::refusal());
}

// While more let-go pipelines wait than the bound (a host replacing many streams at once on a busy
// machine), a player's new item waits for the stopping threads to take them, then starts: it does
// not fail for a wait that passes.
TEST_F(PipelineTeardownTest, WhileTooManyWaitToBeStoppedANewItemWaitsForThemAndStarts) {
  if (const std::string missing = missingMediaPlayerElement(); !missing.empty())
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  LoopTurns turns;
  // Made first: the stuck stops are given up after 3 s, and then the wait would not pass.
  std::vector<GstElement*> waiting;
  for (int i = 0; i < PipelineTeardown::kMostWaiting; ++i) {
    waiting.push_back(playingPipeline(nullptr));
    ASSERT_NE(waiting.back(), nullptr);
  }
  for (int i = 0; i < PipelineTeardown::kMostStopping; ++i) PipelineTeardown::stopAndRelease(stuckPipeline());
  RunLoop::main().runUntil([] { return stuckGate().entered == PipelineTeardown::kMostStopping; }, 10);
  for (GstElement* pipeline : waiting) PipelineTeardown::stopAndRelease(pipeline);
  ASSERT_EQ(stuckGate().entered, PipelineTeardown::kMostStopping) << "the stuck pipelines' stops did not all begin";
  const std::optional<PipelineTeardown::Refusal> refusal = PipelineTeardown::refusal();
  ASSERT_TRUE(refusal.has_value());
  EXPECT_TRUE(refusal->passes) << refusal->text;

  platform::runtime::LogCapture log;
  GStreamerMediaPlayer player;
  // A closed port: once its pipeline is made, the item fails on its own fetch.
  player.replaceCurrentItem("http://127.0.0.1:9/live.m3u8");
  RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(player.error()) << "the item failed while the pipelines let go of only waited: " << *player.error();

  stuckGate().release();
  RunLoop::main().runUntil([&] { return player.error().has_value(); }, 30);
  ASSERT_TRUE(player.error().has_value()) << "the waiting item never started";
  EXPECT_EQ(player.error()->find("no new stream"), std::string::npos) << *player.error();
  EXPECT_FALSE(log.contains("GStreamerMediaPlayer: no new stream"));
  player.replaceCurrentItem(std::nullopt);
}

// Past the bound of pipelines set aside, a player's new item fails at its start with the teardown's
// words (and one console line), and a later one starts once a set-aside stop ended.
TEST_F(PipelineTeardownTest, PastTheSetAsideBoundANewItemFailsWithAClearError) {
  if (const std::string missing = missingMediaPlayerElement(); !missing.empty())
    OTV_CANNOT_RUN_HERE("GStreamer lacks " << missing);
  LoopTurns turns;
  for (int i = 0; i < PipelineTeardown::kMostSetAside; ++i) PipelineTeardown::stopAndRelease(stuckPipeline());
  RunLoop::main().runUntil([] { return PipelineTeardown::setAside() == std::size_t(PipelineTeardown::kMostSetAside); },
                           PipelineTeardown::kMostSetAside * PipelineTeardown::kGiveUpSeconds + 30);
  ASSERT_EQ(PipelineTeardown::setAside(), std::size_t(PipelineTeardown::kMostSetAside));
  EXPECT_GT(turns.count, 0);
  const std::string refused = "no new stream: " + std::to_string(PipelineTeardown::kMostSetAside) +
                              " pipelines whose stop never ended are set aside";
  EXPECT_EQ(PipelineTeardown::refusal(), (PipelineTeardown::Refusal{refused, false}));

  platform::runtime::LogCapture log;
  GStreamerMediaPlayer player;
  // The address is never fetched: no pipeline is made for it.
  player.replaceCurrentItem("http://127.0.0.1:9/live.m3u8");
  player.play();
  RunLoop::main().runUntil([&] { return player.error().has_value(); }, 60);
  EXPECT_EQ(player.error(), refused);
  EXPECT_EQ(player.rate(), 0);
  EXPECT_TRUE(log.contains("GStreamerMediaPlayer: " + refused));

  stuckGate().release();
  RunLoop::main().runUntil([] { return PipelineTeardown::setAside() == 0; }, 15);
  EXPECT_FALSE(PipelineTeardown::refusal());
  player.replaceCurrentItem("http://127.0.0.1:9/live.m3u8");
  EXPECT_FALSE(player.error()) << "the item did not start once the stops ended";
  player.replaceCurrentItem(std::nullopt);
}

// While the system refuses threads (no memory for a thread's stack, a limit reached), pipelines
// let go of wait, none stopped on the caller's thread; past the waiting bound a new pipeline is
// refused; once threads start again, the teardown thread is asked for again after its backoff and
// stops them. Run inside with every std::thread refused (support/RefusedStdThreads.h).
TEST(PipelineTeardownWithoutThreadsTest, PipelinesWaitUntilAThreadStartsAgain) {
  if (kUnderAddressSanitizer) OTV_CANNOT_RUN_HERE("the sanitizer's own thread start comes before the preloaded one");
  const RefusedThreadsRun run = runWithStdThreadsRefused(
      OTV_REFUSE_STD_THREADS, "PipelineTeardownWithoutThreadsTest.InnerPipelinesWaitUntilAThreadStartsAgain", 120);
  EXPECT_EQ(run.status, 0) << run.transcript();
}

TEST(PipelineTeardownWithoutThreadsTest, InnerPipelinesWaitUntilAThreadStartsAgain) {
  if (!stdThreadsCanBeRefused()) OTV_CANNOT_RUN_HERE("runs only in the run the case above starts");
  gst_init(nullptr, nullptr);
  std::vector<GstElement*> pipelines;
  // Never destroyed: a pipeline freed at the process's exit still tells its watch.
  auto& freed = *new std::vector<Freed>(PipelineTeardown::kMostWaiting);
  for (Freed& watch : freed) {
    pipelines.push_back(playingPipeline(nullptr));
    ASSERT_NE(pipelines.back(), nullptr);
    watch.watch(pipelines.back());
  }
  const auto freedCount = [&] {
    return std::count_if(freed.begin(), freed.end(), [](const Freed& watch) { return bool(watch.yes); });
  };
  platform::runtime::LogCapture log;
  refuseStdThreads(true);
  for (GstElement* pipeline : pipelines) PipelineTeardown::stopAndRelease(pipeline);
  EXPECT_TRUE(log.contains("Media pipeline teardown: could not start a thread")) << "the teardown thread started";
  EXPECT_EQ(freedCount(), 0) << "pipelines were stopped on the caller's thread";
  EXPECT_TRUE(PipelineTeardown::refusal().has_value()) << "a new pipeline may be made past the waiting bound";
  EXPECT_FALSE(PipelineTeardown::waitUntilIdle(0.2)) << "stopped without a thread";

  refuseStdThreads(false);
  // Past the backoff (1 s), the next look starts the thread.
  std::this_thread::sleep_for(1200ms);
  PipelineTeardown::refusal();
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(20)) << "the pipelines were not stopped once threads started again";
  EXPECT_EQ(freedCount(), PipelineTeardown::kMostWaiting);
}

// An exit while the system refuses the teardown thread waits for nothing nothing can stop: one line,
// and the process ends at once with its status. Run inside with every std::thread refused.
TEST(PipelineTeardownWithoutThreadsTest, AnExitWaitsForNoPipelineNoThreadCanStop) {
  if (kUnderAddressSanitizer) OTV_CANNOT_RUN_HERE("the sanitizer's own thread start comes before the preloaded one");
  const RefusedThreadsRun run = runWithStdThreadsRefused(
      OTV_REFUSE_STD_THREADS, "PipelineTeardownWithoutThreadsTest.InnerAnExitWaitsForNoPipelineNoThreadCanStop", 120);
  EXPECT_EQ(run.status, 7) << run.transcript();
  EXPECT_TRUE(std::regex_search(
      run.errors, std::regex("MediaExit: the process ends now, [0-9.]+ s into its exit, before its libraries end: 1 "
                             "pipeline let go of not stopped \\(no thread to stop them on\\)\n$")))
      << run.transcript();
  // Waiting for the pipeline would take the exit's whole bound.
  const std::optional<double> exiting = run.secondsFrom("exits now");
  ASSERT_TRUE(exiting.has_value()) << run.transcript();
  EXPECT_LT(*exiting, platform::media::MediaExit::kWaitSeconds) << "the exit waited for a pipeline nothing could stop";
}

TEST(PipelineTeardownWithoutThreadsTest, InnerAnExitWaitsForNoPipelineNoThreadCanStop) {
  if (!stdThreadsCanBeRefused()) OTV_CANNOT_RUN_HERE("runs only in the run the case above starts");
  gst_init(nullptr, nullptr);
  platform::runtime::Log::setSink(
      [](std::string_view line) { std::fprintf(stderr, "%.*s\n", int(line.size()), line.data()); });
  GstElement* pipeline = playingPipeline(nullptr);
  ASSERT_NE(pipeline, nullptr);
  refuseStdThreads(true);
  PipelineTeardown::stopAndRelease(pipeline);
  std::printf("exits now\n");
  std::fflush(stdout);
  std::exit(7);
}

}  // namespace
}  // namespace otvtest
