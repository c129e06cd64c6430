#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "HeldPipeline.h"
#include "Platform/Media/PipelineTeardown.h"

namespace otvtest {
namespace {

using platform::media::PipelineTeardown;
using namespace std::chrono_literals;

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

}  // namespace
}  // namespace otvtest
