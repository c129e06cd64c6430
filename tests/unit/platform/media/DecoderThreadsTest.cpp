#include <gtest/gtest.h>

#include "Platform/Media/DecoderThreads.h"

namespace otvtest {
namespace {

using platform::media::decoderThreadsFor;

TEST(DecoderThreadsTest, OneThreadUpTo720pAt30TwoUpTo1080pAt30InPixelsAndLibavsOwnChoiceAbove) {
  struct Case {
    int width, height;
    double framesPerSecond;
    int threads;
  } cases[] = {
      {640, 360, 30, 1},   {1280, 720, 30, 1},    {720, 1280, 30, 1},     {1280, 722, 30, 2},
      {1920, 1080, 30, 2}, {1080, 1920, 30, 2},   {1280, 720, 60, 2},     {1920, 1080, 60, 0},
      {1920, 1088, 30, 0}, {3840, 2160, 25, 0},   {1920, 1080, 29.97, 2},
      // A stream that does not say its rate counts as 60 frames a second.
      {640, 360, 0, 1},    {1280, 720, -1, 2},    {1920, 1080, 0, 0},
      // Nonsense sizes leave libav its own choice.
      {0, 360, 30, 0},     {640, -1, 30, 0},      {1 << 30, 1 << 30, 30, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decoderThreadsFor(c.width, c.height, c.framesPerSecond), c.threads)
        << c.width << "x" << c.height << " at " << c.framesPerSecond;
  }
}

}  // namespace
}  // namespace otvtest
