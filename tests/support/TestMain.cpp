#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "support/SkipAccount.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C");
  // Every test program, and every process it starts, reads the library's resources from the build
  // tree and sends sound to a silent sink (machines without a sound card, parallel runs). A value
  // already in the environment wins.
  setenv("OTV_RESOURCES_DIR", OTV_BUILD_RESOURCE_DIR, 0);
  setenv("OTV_FAKE_AUDIO_SINK", "1", 0);
  testing::InitGoogleTest(&argc, argv);
  // A case that did not run fails unless it skipped for a stated reason; the exit status tells
  // CTest which (support/SkipAccount.h).
  auto* skips = new otvtest::SkipAccount;
  testing::UnitTest::GetInstance()->listeners().Append(skips);
  return skips->exitStatus(RUN_ALL_TESTS());
}
