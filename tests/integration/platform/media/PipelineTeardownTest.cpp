#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Media/PipelineTeardown.h"

namespace otvtest {
namespace {

using platform::media::PipelineTeardown;
using namespace std::chrono_literals;

// Holds a pipeline's streaming thread inside a pad probe until opened (or, so that a fault shows
// as a failure and not as a hang, until 10 s have passed): while it is held, bringing the
// pipeline to NULL cannot finish, as with a decoder busy on a picture on a loaded machine.
class Gate {
 public:
  void open() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }
  // Streaming thread.
  void holdUntilOpen() {
    entered_ = true;
    std::unique_lock<std::mutex> guard(lock_);
    opened_.wait_for(guard, 10s, [this] { return open_; });
    released_ = true;
  }
  bool entered() const { return entered_; }
  bool released() const { return released_; }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
  std::atomic<bool> released_{false};
};

// A playing `fakesrc ! fakesink`; with a gate, its streaming thread is held in it (without one,
// it sends a single buffer).
GstElement* playingPipeline(Gate* gate) {
  GstElement* pipeline = gst_parse_launch(
      gate != nullptr ? "fakesrc name=source ! fakesink" : "fakesrc num-buffers=1 ! fakesink", nullptr);
  if (pipeline == nullptr) return nullptr;
  if (gate != nullptr) {
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
    GstPad* pad = gst_element_get_static_pad(source, "src");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer held) {
          static_cast<Gate*>(held)->holdUntilOpen();
          return GST_PAD_PROBE_OK;
        },
        gate, nullptr);
    gst_object_unref(pad);
    gst_object_unref(source);
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  if (gate != nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!gate->entered() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  return pipeline;
}

// Whether a pipeline has been freed, told by a weak reference.
struct Freed {
  std::atomic<bool> yes{false};
  void watch(GstElement* pipeline) {
    g_object_weak_ref(
        G_OBJECT(pipeline), [](gpointer self, GObject*) { static_cast<Freed*>(self)->yes = true; }, this);
  }
};

class PipelineTeardownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gst_init(nullptr, nullptr);
    ASSERT_TRUE(PipelineTeardown::waitUntilIdle(10));
  }
  void TearDown() override { EXPECT_TRUE(PipelineTeardown::waitUntilIdle(15)); }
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

TEST_F(PipelineTeardownTest, PastTheWaitingBoundAPipelineIsStoppedOnTheCallersThread) {
  Gate gate;
  GstElement* held = playingPipeline(&gate);
  ASSERT_NE(held, nullptr);
  // The teardown thread holds this one: it has begun its stop once its target is NULL.
  gst_object_ref(held);
  PipelineTeardown::stopAndRelease(held);
  const auto stopping = [held] {
    GST_OBJECT_LOCK(held);
    const bool begun = GST_STATE_TARGET(held) == GST_STATE_NULL;
    GST_OBJECT_UNLOCK(held);
    return begun;
  };
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!stopping() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  ASSERT_TRUE(stopping());
  std::vector<std::unique_ptr<Freed>> waiting;
  Freed* late = nullptr;
  while (std::chrono::steady_clock::now() < deadline) {
    GstElement* pipeline = playingPipeline(nullptr);
    ASSERT_NE(pipeline, nullptr);
    auto freed = std::make_unique<Freed>();
    freed->watch(pipeline);
    PipelineTeardown::stopAndRelease(pipeline);
    const bool stoppedHere = freed->yes;
    waiting.push_back(std::move(freed));
    if (stoppedHere) {
      late = waiting.back().get();
      break;
    }
  }
  ASSERT_NE(late, nullptr) << "no pipeline was ever stopped on the caller's thread";
  EXPECT_EQ(waiting.size(), std::size_t(PipelineTeardown::kMostWaiting) + 1)
      << "the bound is " << PipelineTeardown::kMostWaiting << " waiting pipelines";
  for (std::size_t index = 0; index + 1 < waiting.size(); ++index) EXPECT_FALSE(waiting[index]->yes) << index;

  gate.open();
  EXPECT_TRUE(PipelineTeardown::waitUntilIdle(10));
  for (const auto& freed : waiting) EXPECT_TRUE(freed->yes);
  gst_object_unref(held);
}

// A process that exits with a pipeline still stopping: the exit waits for it.
TEST(PipelineTeardownAtExitTest, ExitWaitsForAPipelineStillStopping) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        gst_init(nullptr, nullptr);
        // Never destroyed: ending a condition variable waits for its waiters.
        static Gate& gate = *new Gate;
        GstElement* pipeline = playingPipeline(&gate);
        if (pipeline == nullptr || !gate.entered()) std::_Exit(3);
        g_object_weak_ref(
            G_OBJECT(pipeline),
            [](gpointer, GObject*) {
              std::fputs("pipeline freed\n", stderr);
              std::fflush(stderr);
            },
            nullptr);
        PipelineTeardown::stopAndRelease(pipeline);
        std::thread([] {
          std::this_thread::sleep_for(300ms);
          gate.open();
        }).detach();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "pipeline freed");
}

}  // namespace
}  // namespace otvtest
