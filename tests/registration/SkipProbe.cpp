// Cases that end in each way a case can, for the checks that CTest judges them as the suite means
// (CaseVerdictsCheck.cmake) and that the tally counts them (TallyCheck.cmake). Not a program of
// the suite: some fail on purpose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/CannotRunHere.h"
#include "support/NetworkNamespace.h"

namespace {

class PeerThatDoesNotStart : public testing::Test {
 protected:
  static void SetUpTestSuite() { throw std::runtime_error("peer probe.py did not print \"LISTENING <number>\""); }
};

TEST_F(PeerThatDoesNotStart, ACase) {}

class FailingSuiteSetUp : public testing::Test {
 protected:
  static void SetUpTestSuite() { FAIL() << "no server"; }
};

TEST_F(FailingSuiteSetUp, ACase) {}

TEST(Probe, Passes) {}

TEST(Probe, SkipsForAStatedReason) { OTV_CANNOT_RUN_HERE("no display"); }

TEST(Probe, SkipsForNoStatedReason) { GTEST_SKIP() << "later"; }

TEST(Probe, Fails) { FAIL() << "on purpose"; }

TEST(Probe, InnerHalf) { FAIL() << "run only by its other half"; }

// As a crash or a time-out ends a program in the middle of a case.
TEST(Probe, EndsItsProgramMidCase) { std::_Exit(3); }

// As a case that runs a half of its own in a child process: this program again, by its name.
TEST(Probe, RunsACaseInAChildProcess) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(otvtest::runToEnd({self, "--gtest_filter=Probe.Passes"}, {}, 60), 0);
}

}  // namespace
