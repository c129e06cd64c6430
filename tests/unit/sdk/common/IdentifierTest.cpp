#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Helpers/Identifier.h"
#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/Runtime/Random.h"
#include "support/TestEnvironment.h"

namespace otvtest {

using otv::Identifier;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;
using platform::runtime::Random;

namespace {

const std::string kAlphabet = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

class IdentifierTest : public testing::Test {
 protected:
  // The id of a fresh instance whose clock reads `seconds`.
  std::optional<std::string> idAt(double seconds) {
    Identifier::service().install(nullptr);
    loop->advance(seconds - loop->now());
    return Identifier::instance()->getValue();
  }

  otvtest::TestEnvironment env;
  std::shared_ptr<ManualRunLoop> loop = env.sharedLoop();
};

}  // namespace

TEST_F(IdentifierTest, TimePartIsTheWholeSecondsInEightBase64Digits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "--------"},    {5.0, "-------4"},    {63.9, "-------z"},
      {100.7, "------0Z"},  {3600, "------sF"},   {86400.5, "-----K5-"},
      {262143, "-----zzz"}, {262144, "----0---"}, {281474976710655.0, "zzzzzzzz"},
  };
  for (const auto& [seconds, timePart] : cases) {
    const auto id = idAt(seconds);
    ASSERT_TRUE(id) << seconds;
    EXPECT_EQ(id->substr(0, 8), timePart) << seconds;
    EXPECT_EQ(Identifier::instance()->lastPushTime(), seconds);
  }
}

TEST_F(IdentifierTest, RandomPartSpellsTheDrawnDigitsAndStaysInsideTheAlphabet) {
  // The float source uses a draw's top 24 bits, so a draw of d << 26 gives the digit d.
  std::vector<std::uint32_t> draws;
  for (std::uint32_t digit : {0u, 1u, 10u, 11u, 36u, 37u, 38u, 63u, 62u, 5u, 0u, 63u}) draws.push_back(digit << 26);
  draws[11] = 0xFFFFFFFFu;  // the largest draw still gives 63, never 64
  std::size_t next = 0;
  ScopedService source{Random::service(), std::make_shared<Random::Source>([&] { return draws[next++ % draws.size()]; })};

  const auto id = idAt(10.0);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 20u);
  EXPECT_EQ(id->substr(8), "-09AZ_azy4-z");
  const auto& chars = Identifier::instance()->lastRandomChars();
  ASSERT_EQ(chars.size(), 12u);
  std::string spelled;
  for (char digit : chars) spelled += kAlphabet.at(static_cast<std::size_t>(digit));
  EXPECT_EQ(spelled, id->substr(8));
  EXPECT_EQ(id->find_first_not_of(kAlphabet), std::string::npos);
}

TEST_F(IdentifierTest, SharedInstanceMakesTheIdOnceAndKeepsIt) {
  loop->advance(42.0);
  auto identifier = Identifier::instance();
  EXPECT_EQ(Identifier::instance(), identifier);
  EXPECT_EQ(identifier->lastPushTime(), 0.0) << "creating reads no clock";
  EXPECT_TRUE(identifier->lastRandomChars().empty()) << "creating draws nothing";
  EXPECT_FALSE(identifier->lastGeneratedValue());

  const auto first = identifier->getValue();
  loop->advance(1.0);
  const auto second = Identifier::instance()->getValue();
  ASSERT_TRUE(first);
  EXPECT_EQ(second, first);
  EXPECT_EQ(identifier->lastPushTime(), 42.0) << "later calls read no clock";
  EXPECT_EQ(identifier->lastGeneratedValue(), first);
}

TEST_F(IdentifierTest, ClockBeyondEightDigitsGivesNoIdAndKeepsNothing) {
  EXPECT_FALSE(idAt(281474976710656.0));
  EXPECT_FALSE(Identifier::instance()->lastGeneratedValue());
  EXPECT_FALSE(Identifier::instance()->getValue()) << "a later call tries again and fails again";
}

TEST_F(IdentifierTest, IdsOfOneClockSortByTheirSeconds) {
  ScopedService highest{Random::service(), std::make_shared<Random::Source>([] { return 0xFFFFFFFFu; })};
  const auto earlier = idAt(100.0);
  ScopedService lowest{Random::service(), std::make_shared<Random::Source>([] { return 0u; })};
  const auto later = idAt(4000.0);
  ASSERT_TRUE(earlier && later);
  EXPECT_LT(*earlier, *later);
}

}  // namespace otvtest
