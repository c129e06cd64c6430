#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glib.h>

#include "Platform/Runtime/GLibRunLoop.h"
#include "Platform/Runtime/ManualRunLoop.h"

using platform::runtime::GLibRunLoop;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::runtime::Timer;

TEST(ManualRunLoop, PostedTasksRunInOrderOnlyWhenDrained) {
  ManualRunLoop loop;
  std::vector<int> order;
  loop.post([&] {
    order.push_back(1);
    loop.post([&] { order.push_back(3); });
  });
  loop.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  loop.runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualRunLoop, TimersFireInTimeOrderThenSchedulingOrder) {
  ManualRunLoop loop;
  std::vector<std::string> fired;
  loop.schedule(2.0, false, [&] { fired.push_back("b@" + std::to_string(loop.now())); });
  loop.schedule(1.0, false, [&] { fired.push_back("a"); });
  loop.schedule(2.0, false, [&] { fired.push_back("c"); });
  loop.advance(1.5);
  EXPECT_EQ(fired, (std::vector<std::string>{"a"}));
  loop.advance(0.5);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_EQ(fired[1], "b@" + std::to_string(2.0));
  EXPECT_EQ(fired[2], "c");
  EXPECT_DOUBLE_EQ(loop.now(), 2.0);
}

TEST(ManualRunLoop, RepeatingTimerFiresEveryIntervalUntilCancelled) {
  ManualRunLoop loop;
  int ticks = 0;
  Timer timer = loop.schedule(1.0, true, [&] { ++ticks; });
  loop.advance(3.5);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(timer.isValid());
  timer.cancel();
  loop.advance(10);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.isValid());
  EXPECT_EQ(loop.pendingTimerCount(), 0u);
}

TEST(ManualRunLoop, TimerCancelledByAnEarlierTimerAtTheSameTimeDoesNotFire) {
  ManualRunLoop loop;
  bool secondFired = false;
  Timer second;
  loop.schedule(1.0, false, [&] { second.cancel(); });
  second = loop.schedule(1.0, false, [&] { secondFired = true; });
  loop.advance(1.0);
  EXPECT_FALSE(secondFired);
}

TEST(ManualRunLoop, OneShotTimerIsInvalidAfterFiring) {
  ManualRunLoop loop;
  Timer timer = loop.schedule(0.5, false, [] {});
  EXPECT_TRUE(timer.isValid());
  loop.advance(0.5);
  EXPECT_FALSE(timer.isValid());
  Timer none;
  none.cancel();
  EXPECT_FALSE(none.isValid());
}

TEST(GLibRunLoop, RunsPostedTasksAndTimersOnTheDefaultContext) {
  auto loop = std::make_shared<GLibRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::vector<int> order;
  loop->schedule(0.02, false, [&] { order.push_back(2); });
  loop->post([&] { order.push_back(1); });
  EXPECT_TRUE(loop->runUntil([&] { return order.size() == 2; }, 5.0));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(GLibRunLoop, RunUntilGivesUpAfterTheTimeout) {
  GLibRunLoop loop;
  const double start = loop.now();
  EXPECT_FALSE(loop.runUntil([] { return false; }, 0.05));
  EXPECT_GE(loop.now() - start, 0.04);
}

namespace {
// How long the context would sleep now: -1 when no timer is attached.
gint contextTimeout(GMainContext* context) {
  gint priority = 0;
  gint timeout = 0;
  GPollFD fds[8];
  g_main_context_acquire(context);
  g_main_context_prepare(context, &priority);
  g_main_context_query(context, priority, &timeout, fds, 8);
  g_main_context_release(context);
  return timeout;
}
}  // namespace

TEST(GLibRunLoop, CancelledTimerLeavesTheContextAtOnce) {
  GMainContext* context = g_main_context_new();
  GLibRunLoop loop(context);
  g_main_context_unref(context);
  bool fired = false;
  Timer timer = loop.schedule(3600, false, [&] { fired = true; });
  EXPECT_GT(contextTimeout(context), 0);
  timer.cancel();
  EXPECT_EQ(contextTimeout(context), -1);
  EXPECT_FALSE(fired);
  Timer selfCancelling;
  int ticks = 0;
  selfCancelling = loop.schedule(0.001, true, [&] {
    if (++ticks == 2) selfCancelling.cancel();
  });
  EXPECT_TRUE(loop.runUntil([&] { return ticks == 2; }, 5.0));
  EXPECT_FALSE(selfCancelling.isValid());
}
