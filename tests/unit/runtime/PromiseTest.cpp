#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/Promise.h"

using platform::runtime::Error;
using platform::runtime::ManualRunLoop;
using platform::runtime::Promise;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {
enum class TestError { Bad, Worse };

class PromiseTest : public testing::Test {
 protected:
  std::shared_ptr<ManualRunLoop> loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
};
}  // namespace

TEST_F(PromiseTest, StepsRunLaterOnTheMainLoopNeverInsideFulfil) {
  auto [promise, resolver] = Promise<int>::pending();
  std::vector<std::string> events;
  promise.then([&](int v) { events.push_back("then " + std::to_string(v)); })
      .always([&] { events.push_back("always"); });
  resolver.fulfil(7);
  EXPECT_TRUE(events.empty());
  loop->runPending();
  EXPECT_EQ(events, (std::vector<std::string>{"then 7", "always"}));
}

TEST_F(PromiseTest, StepAttachedToSettledPromiseStillRunsLater) {
  auto promise = Promise<int>::value(3);
  int seen = 0;
  promise.then([&](int v) { seen = v; });
  EXPECT_EQ(seen, 0);
  loop->runPending();
  EXPECT_EQ(seen, 3);
}

TEST_F(PromiseTest, ChainsValuesAndPromises) {
  auto [promise, resolver] = Promise<int>::pending();
  std::string result;
  promise.then([](int v) { return v * 2; })
      .then([](int v) { return Promise<std::string>::value("x" + std::to_string(v)); })
      .then([&](const std::string& s) { result = s; });
  resolver.fulfil(21);
  loop->runPending();
  EXPECT_EQ(result, "x42");
}

TEST_F(PromiseTest, RejectionSkipsThenAndReachesCatchAndAlways) {
  Promise<int> promise([](auto, auto reject) { reject(Error(TestError::Worse, "worse")); });
  bool thenRan = false;
  std::optional<TestError> caught;
  bool always = false;
  promise.then([&](int) { thenRan = true; })
      .catch_([&](const Error& e) { caught = e.as<TestError>(); })
      .always([&] { always = true; });
  loop->runPending();
  EXPECT_FALSE(thenRan);
  EXPECT_EQ(caught, TestError::Worse);
  EXPECT_TRUE(always);
}

TEST_F(PromiseTest, SettlesOnceFirstOutcomeWins) {
  auto [promise, resolver] = Promise<int>::pending();
  resolver.fulfil(1);
  resolver.reject(Error(TestError::Bad, "bad"));
  resolver.fulfil(2);
  EXPECT_TRUE(promise.isFulfilled());
  EXPECT_EQ(*promise.result(), 1);
}

TEST_F(PromiseTest, CancellationErrorIsDistinguished) {
  auto promise = Promise<int>::error(Error::cancellation());
  ASSERT_TRUE(promise.error());
  EXPECT_TRUE(promise.error()->isCancellation());
  EXPECT_FALSE(Error(TestError::Bad, "bad").isCancellation());
  EXPECT_FALSE(promise.error()->as<TestError>());
}

TEST_F(PromiseTest, AssociatedObjectsLiveWithThePromise) {
  auto [promise, resolver] = Promise<int>::pending();
  auto object = std::make_shared<int>(5);
  std::weak_ptr<int> weak = object;
  promise.setAssociatedObject(promise.identity(), object);
  object.reset();
  Promise<int> copy = promise;
  ASSERT_NE(copy.associatedObject(promise.identity()), nullptr);
  EXPECT_FALSE(weak.expired());
  copy.setAssociatedObject(promise.identity(), std::any{});
  EXPECT_TRUE(weak.expired());
}
