#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Web/MessageBudget.h"

namespace otvtest {

namespace {

using platform::web::MessageBudget;
using Admission = MessageBudget::Admission;

constexpr MessageBudget::Limits kLimits{10, 20, 1000, 4000};

// A flood of small messages: the burst passes, the first refusal is told once, then the rate.
TEST(MessageBudgetTest, ABurstPassesThenTheRateAndTheFirstRefusalIsToldOnce) {
  MessageBudget budget(kLimits, 100);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(budget.take(10, 100), Admission::admitted) << i;
  EXPECT_EQ(budget.take(10, 100), Admission::firstRefused);
  EXPECT_EQ(budget.take(10, 100), Admission::refused);
  // An eighth of a second brings one message back, and no more.
  EXPECT_EQ(budget.take(10, 100.125), Admission::admitted);
  EXPECT_EQ(budget.take(10, 100.125), Admission::refused);
  int passed = 0;
  for (double now = 100.125; now < 102.125; now += 0.001) passed += budget.take(10, now) == Admission::admitted ? 1 : 0;
  EXPECT_NEAR(passed, 20, 1) << "ten a second";
  // Quiet for long enough: the next flood is told again.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(budget.take(0, 110), Admission::admitted) << i;
  EXPECT_EQ(budget.take(0, 110), Admission::firstRefused);
}

// A page that sends a little past the rate for a long time lets the buckets fill again between
// its refusals, and one that sends only what can never pass takes nothing from them: each is one
// flood, told once, until it has been quiet for the whole interval.
TEST(MessageBudgetTest, AFloodIsToldOnceUntilItHasBeenQuiet) {
  struct Case {
    std::string what;
    std::size_t size;
    double every;
  };
  const std::vector<Case> cases = {
      {"3,500 bytes every 2 s against 1,000 a second", 3500, 2},
      {"past the byte capacity every second", 4001, 1},
  };
  for (const Case& c : cases) {
    MessageBudget budget(kLimits, 0);
    int told = 0;
    int refused = 0;
    double last = 0;
    for (double now = 0; now < 60; now += c.every) {
      const Admission admission = budget.take(c.size, now);
      told += admission == Admission::firstRefused ? 1 : 0;
      refused += admission != Admission::admitted ? 1 : 0;
      last = now;
    }
    EXPECT_GT(refused, 10) << c.what;
    EXPECT_EQ(told, 1) << c.what;
    EXPECT_EQ(budget.take(4001, last + MessageBudget::kQuietSeconds - 0.5), Admission::refused) << c.what;
    EXPECT_EQ(budget.take(4001, last + 2 * MessageBudget::kQuietSeconds), Admission::firstRefused) << c.what;
  }
}

TEST(MessageBudgetTest, BytesAreBoundedApartFromMessages) {
  struct Case {
    std::string what;
    std::vector<std::size_t> sizes;
    std::vector<Admission> expected;
  };
  const std::vector<Case> cases = {
      {"a message of the whole byte capacity passes once", {4000, 1}, {Admission::admitted, Admission::firstRefused}},
      {"past the byte capacity never passes", {4001, 3000}, {Admission::firstRefused, Admission::admitted}},
      {"a refused message takes nothing", {3000, 2000, 1000, 1}, {Admission::admitted, Admission::firstRefused,
                                                                  Admission::admitted, Admission::refused}},
  };
  for (const Case& c : cases) {
    MessageBudget budget(kLimits, 0);
    std::vector<Admission> got;
    for (std::size_t size : c.sizes) got.push_back(budget.take(size, 0));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(MessageBudgetTest, AClockThatGoesBackGivesNothing) {
  MessageBudget budget(kLimits, 50);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(budget.take(0, 50), Admission::admitted);
  EXPECT_EQ(budget.take(0, 10), Admission::firstRefused);
  EXPECT_EQ(budget.take(0, 50.05), Admission::refused) << "time is counted from the latest reading";
  EXPECT_EQ(budget.take(0, 50.1), Admission::admitted);
}

}  // namespace

}  // namespace otvtest
