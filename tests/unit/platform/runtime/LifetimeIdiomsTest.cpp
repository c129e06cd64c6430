#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "Platform/Runtime/LivenessToken.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/ReleaseOnNextTurn.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/Runtime/Service.h"

namespace otvtest {

using platform::runtime::LivenessToken;
using platform::runtime::ManualRunLoop;
using platform::runtime::releaseOnNextTurn;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

TEST(LivenessToken, WatchesReadAliveUntilTheTokenGoesAndOwnNothing) {
  std::optional<LivenessToken> token(std::in_place);
  const LivenessToken::Watch watch = token->watch();
  const LivenessToken::Watch copy = watch;
  EXPECT_TRUE(watch.isAlive());
  EXPECT_TRUE(copy.isAlive());
  token.reset();
  EXPECT_FALSE(watch.isAlive());
  EXPECT_FALSE(copy.isAlive());
  EXPECT_FALSE(LivenessToken::Watch().isAlive());
}

TEST(ReleaseOnNextTurn, KeepsTheObjectUntilThePostedTaskRunsOrIsDropped) {
  auto loop = std::make_shared<ManualRunLoop>();
  std::weak_ptr<int> weak;
  {
    ScopedService<RunLoop> guard{RunLoop::service(), loop};
    auto object = std::make_shared<int>(1);
    weak = object;
    releaseOnNextTurn(std::move(object));
    EXPECT_FALSE(weak.expired()) << "alive for the rest of the current task";
    loop->runPending();
    EXPECT_TRUE(weak.expired());

    object = std::make_shared<int>(2);
    weak = object;
    releaseOnNextTurn(std::move(object));
    releaseOnNextTurn(std::shared_ptr<int>());  // nothing to release, nothing posted
  }
  EXPECT_FALSE(weak.expired());
  loop.reset();
  EXPECT_TRUE(weak.expired()) << "a loop that goes away drops the task and lets the object go";
}

}  // namespace otvtest
