#include <gtest/gtest.h>

#include "Platform/Media/DecoderThreads.h"

namespace otvtest {
namespace {

using platform::media::decoderThreadsFor;

TEST(DecoderThreadsTest, FewThreadsUpTo1080pAndLibavsOwnChoiceAbove) {
  struct Case {
    int width, height, threads;
  } cases[] = {{640, 360, 2},   {1280, 720, 2}, {1920, 1080, 2}, {1080, 1920, 2}, {1920, 1088, 0},
               {3840, 2160, 0}, {0, 360, 0},    {640, -1, 0},    {1 << 30, 1 << 30, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(decoderThreadsFor(c.width, c.height), c.threads) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace otvtest
