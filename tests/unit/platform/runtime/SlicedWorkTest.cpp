#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/SlicedWork.h"

namespace otvtest {
namespace {

using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::runtime::SlicedWork;

class SlicedWorkTest : public ::testing::Test {
 protected:
  /// Runs queued tasks one per turn, numbered from 1, at most 100 of them.
  void runTurns() {
    for (turn = 1; turn <= 100 && loop->runOne(); ++turn) {
    }
  }

  /// A step over `left` units that notes the turn and the bound of each call.
  SlicedWork::Step counting(int& left) {
    return [this, &left](std::size_t bound) {
      steps.push_back({turn, bound});
      for (std::size_t i = 0; i < bound && left > 0; ++i) --left;
      return left > 0;
    };
  }

  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> scopedLoop{RunLoop::service(), loop};
  int turn = 0;
  std::vector<std::pair<int, std::size_t>> steps;
};

// Scheduled, however often, a step runs on a later turn with its bound, then one a turn till the
// work is done, and nothing is posted after; run now, the first step runs in the caller's turn.
TEST_F(SlicedWorkTest, OneBoundedStepATurnFromTheNextOrFromNowTillDone) {
  int left = 10;
  SlicedWork work(4, counting(left));
  work.schedule();
  work.schedule();
  EXPECT_TRUE(work.isScheduled());
  EXPECT_TRUE(steps.empty()) << "never inside the call";
  runTurns();
  EXPECT_EQ(steps, (std::vector<std::pair<int, std::size_t>>{{1, 4}, {2, 4}, {3, 4}}));
  EXPECT_EQ(left, 0);
  EXPECT_FALSE(work.isScheduled());
  EXPECT_EQ(loop->pendingTaskCount(), 0u);

  steps.clear();
  left = 6;
  turn = 0;
  work.runNow();
  EXPECT_EQ(steps, (std::vector<std::pair<int, std::size_t>>{{0, 4}}));
  work.schedule();  // the step posted stays the one
  runTurns();
  EXPECT_EQ(steps, (std::vector<std::pair<int, std::size_t>>{{0, 4}, {1, 4}}));
  EXPECT_EQ(left, 0);
}

// Cancelled, or gone with its owner, it runs no further step; a step may let its own work go.
TEST_F(SlicedWorkTest, NoStepRunsOnceCancelledOrGoneAndAStepMayEndItsOwnWork) {
  int left = 10;
  SlicedWork work(4, counting(left));
  work.schedule();
  work.cancel();
  EXPECT_FALSE(work.isScheduled());
  runTurns();
  EXPECT_TRUE(steps.empty());
  work.schedule();
  runTurns();
  EXPECT_EQ(left, 0) << "scheduled again after a cancel, it goes on";

  left = 10;
  auto owned = std::make_optional<SlicedWork>(4, counting(left));
  owned->schedule();
  owned.reset();
  steps.clear();
  runTurns();
  EXPECT_TRUE(steps.empty());

  std::optional<SlicedWork> ending;
  int ran = 0;
  ending.emplace(1, [&](std::size_t) {
    ++ran;
    ending.reset();
    return true;  // work left, but no one to do it
  });
  ending->schedule();
  runTurns();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(loop->pendingTaskCount(), 0u);
}

// Detached, the work goes on till done after whoever started it is gone, and keeps what its
// step holds till then.
TEST_F(SlicedWorkTest, DetachedWorkGoesOnTillDoneAndHoldsWhatItsStepHolds) {
  auto records = std::make_shared<std::vector<int>>(10, 1);
  std::weak_ptr<std::vector<int>> watched = records;
  SlicedWork::detached(3, [records = std::move(records), this](std::size_t bound) {
    steps.push_back({turn, bound});
    for (std::size_t i = 0; i < bound && !records->empty(); ++i) records->pop_back();
    return !records->empty();
  });
  EXPECT_FALSE(watched.expired());
  runTurns();
  EXPECT_EQ(steps.size(), 4u);
  EXPECT_TRUE(watched.expired()) << "let go once done";
  EXPECT_EQ(loop->pendingTaskCount(), 0u);
}

// Tasks another thread posts run on the loop's thread, in the order that thread posted them; the
// loop's thread is the one that made it.
TEST(ManualRunLoopThreads, TasksFromAnotherThreadRunOnTheLoopInTheirOrder) {
  ManualRunLoop loop;
  std::vector<int> order;
  std::vector<bool> onLoop;
  bool otherIsLoop = true;
  std::thread other([&] {
    otherIsLoop = loop.isLoopThread();
    for (int i = 0; i < 100; ++i) loop.postFromAnyThread([&, i] {
      order.push_back(i);
      onLoop.push_back(loop.isLoopThread());
    });
  });
  other.join();
  EXPECT_FALSE(otherIsLoop);
  EXPECT_TRUE(loop.isLoopThread());
  EXPECT_EQ(loop.pendingTaskCount(), 100u);
  loop.runPending();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_EQ(onLoop, std::vector<bool>(100, true));
}

}  // namespace
}  // namespace otvtest
