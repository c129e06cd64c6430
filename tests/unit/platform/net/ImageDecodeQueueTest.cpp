/*
 * Checks how ImageDecodeQueue hands job results back to the main loop when built with
 * HandBack::onWait. Each submitted job returns a step; waiting for the queue to go idle only posts
 * those steps. They then run in job order when the test drives the manual loop, and any step still
 * pending when its queue is destroyed is dropped.
 */
#include "Platform/Net/ImageDecodeQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Service.h"

namespace {

using platform::net::ImageDecodeQueue;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

class ImageDecodeQueueTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  // Installs the manual loop as the RunLoop service for each test, so posted steps run only when
  // runPending is called; declared after `loop` so the loop exists when the guard is built.
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
};

TEST_F(ImageDecodeQueueTest, StepsRunOnTheMainLoopInTheOrderTheJobsRan) {
  ImageDecodeQueue queue(ImageDecodeQueue::HandBack::onWait);
  std::vector<int> ran;
  for (int job = 0; job < 3; ++job) {
    // The job itself returns the step; the step, not the job, is what must wait for the loop.
    ASSERT_TRUE(queue.submit([&ran, job] { return [&ran, job] { ran.push_back(job); }; }));
  }
  queue.waitUntilIdle();
  EXPECT_TRUE(ran.empty()) << "steps run on the loop, not within the wait";
  loop->runPending();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(ImageDecodeQueueTest, AStepPostedBeforeTheQueueWentDoesNotRunAfterIt) {
  bool ran = false;
  {
    ImageDecodeQueue queue(ImageDecodeQueue::HandBack::onWait);
    ASSERT_TRUE(queue.submit([&ran] { return [&ran] { ran = true; }; }));
    queue.waitUntilIdle();  // the step is on the loop now
  }
  loop->runPending();
  EXPECT_FALSE(ran);
}

}  // namespace
