#include "Platform/Net/DeadlineQueue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"

namespace otvtest {
namespace {

using platform::net::DeadlineQueue;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

class DeadlineQueueTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  std::shared_ptr<DeadlineQueue> queue = std::make_shared<DeadlineQueue>();
  std::vector<std::string> ran;

  DeadlineQueue::Handle add(double seconds, const std::string& name) {
    return queue->add(seconds, [this, name] { ran.push_back(name + "@" + std::to_string(static_cast<int>(loop->now()))); });
  }
};

TEST_F(DeadlineQueueTest, CallbacksRunAtTheirDueTimesInOrderWithOneTimer) {
  add(30, "a");
  add(40, "b");
  add(30, "c");
  EXPECT_EQ(loop->pendingTimerCount(), 1u);
  add(10, "early");  // an earlier deadline moves the one timer
  EXPECT_EQ(loop->pendingTimerCount(), 1u);
  loop->advance(29.9);
  EXPECT_EQ(ran, std::vector<std::string>{"early@10"});
  loop->advance(10.1);
  EXPECT_EQ(ran, (std::vector<std::string>{"early@10", "a@30", "c@30", "b@40"}));
  EXPECT_EQ(loop->pendingTimerCount(), 0u);
}

TEST_F(DeadlineQueueTest, RemovedCallbacksNeverRunAndCallbacksMayAddOthers) {
  auto gone = add(5, "gone");
  queue->add(10, [this] {
    ran.push_back("first");
    queue->add(5, [this] { ran.push_back("added@" + std::to_string(static_cast<int>(loop->now()))); });
  });
  queue->remove(gone);
  loop->advance(20);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "added@15"}));

  add(5, "orphan");
  queue.reset();
  loop->advance(10);
  EXPECT_EQ(ran.size(), 2u) << "a queue that went away runs nothing";
}

}  // namespace
}  // namespace otvtest
