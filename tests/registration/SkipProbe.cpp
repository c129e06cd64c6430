// Cases that end in each way a case can, for the check that CTest judges them as the suite means
// (CaseVerdictsCheck.cmake). Not a program of the suite: some fail on purpose.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/CannotRunHere.h"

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

}  // namespace
