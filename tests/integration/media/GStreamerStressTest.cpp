#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Render/VideoFrameSink.h"
#include "Platform/Runtime/RunLoop.h"
#include "support/MediaTestServer.h"

namespace otvtest {
namespace {

using platform::media::GStreamerMediaPlayer;
using platform::runtime::RunLoop;

// Counts frames without keeping them.
class FrameCounter : public platform::render::VideoFrameSink {
 public:
  bool pushFrame(int, int, std::size_t, const std::uint8_t*) override {
    ++frames;
    return true;
  }
  void clearFrame() override {}
  int frames = 0;
};

struct Started {
  std::unique_ptr<GStreamerMediaPlayer> player;
  std::shared_ptr<FrameCounter> sink;
};

// A few hundred players started at once in batches, HLS and MP4 alike, each group torn down at
// another point of its start: none may take the process down (GStreamer's playbin3 did, about
// once per batch), and the last group of every batch shows a picture.
TEST(GStreamerStressTest, HundredsOfPlayersStartAndStopInParallelBatches) {
  MediaTestServer server;
#if defined(__SANITIZE_ADDRESS__)
  // Instrumented, each GStreamer start costs many times more; two batches still mix every point.
  constexpr int kBatches = 2;
#else
  constexpr int kBatches = 8;
#endif
  constexpr int kGroupSize = 6;
  // Seconds after the start at which a group goes; the last group goes once it shows a frame.
  const std::vector<double> teardownAfter = {0, 0.02, 0.1, 0.3};
  int shown = 0;
  int failed = 0;
  for (int batch = 0; batch < kBatches; ++batch) {
    std::vector<std::vector<Started>> groups(teardownAfter.size() + 1);
    int n = 0;
    for (auto& group : groups) {
      for (int i = 0; i < kGroupSize; ++i, ++n) {
        Started started{std::make_unique<GStreamerMediaPlayer>(), std::make_shared<FrameCounter>()};
        started.player->setVideoSink(started.sink);
        started.player->replaceCurrentItem(
            server.url(n % 3 == 2 ? MediaTestServer::Resource::mp4 : MediaTestServer::Resource::vodPlaylist));
        started.player->play();
        group.push_back(std::move(started));
      }
    }
    const double start = RunLoop::main().now();
    for (std::size_t g = 0; g < teardownAfter.size(); ++g) {
      RunLoop::main().runUntil([&] { return RunLoop::main().now() - start >= teardownAfter[g]; }, 1);
      for (Started& started : groups[g]) failed += started.player->error() ? 1 : 0;
      groups[g].clear();
    }
    auto& last = groups.back();
    RunLoop::main().runUntil(
        [&] {
          for (const Started& started : last)
            if (started.sink->frames == 0 && !started.player->error()) return false;
          return true;
        },
        15);
    for (const Started& started : last) {
      shown += started.sink->frames > 0 ? 1 : 0;
      failed += started.player->error() ? 1 : 0;
    }
  }
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(shown, kBatches * kGroupSize);
}

}  // namespace
}  // namespace otvtest
