#include "Platform/Runtime/MainThread.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/RunLoop.h"

#include "support/CannotRunHere.h"

namespace otvtest {
namespace {

using platform::runtime::MainThread;
using platform::runtime::RunLoop;

bool isCurrentOnAnotherThread() {
  bool answer = true;
  std::thread([&answer] { answer = MainThread::isCurrent(); }).join();
  return answer;
}

TEST(MainThread, IsTheThreadThatAskedFirst) {
  EXPECT_TRUE(MainThread::isCurrent());
  EXPECT_FALSE(isCurrentOnAnotherThread());
  EXPECT_TRUE(MainThread::isCurrent());
}

// Debug builds stop a main-thread-only call from another thread where it is made.
TEST(MainThreadDeathTest, AServiceCalledFromAnotherThreadAbortsInDebugBuilds) {
#ifdef NDEBUG
  OTV_CANNOT_RUN_HERE("release builds do not check the thread");
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto offMainThread = [](void (*call)()) {
    MainThread::isCurrent();
    std::thread(call).join();
  };
  EXPECT_DEATH(offMainThread([] { RunLoop::main(); }), "A process-wide service called off the main thread");
  EXPECT_DEATH(offMainThread([] { RunLoop::service().install(std::make_shared<platform::runtime::ManualRunLoop>()); }),
               "A process-wide service called off the main thread");
#endif
}

}  // namespace
}  // namespace otvtest
