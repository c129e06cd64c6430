// The row of a host switching live channels: the SDK's media player given two live channels in
// turn (the tests' live stream from two media servers in this process, each on a thread of its
// own), 1,000 switches 50 to 300 ms apart, the main loop turning between them; the longest turn
// from the first switch until every pipeline let go of is stopped and freed or set aside, with the
// items refused and the pipelines set aside. One run: it takes about three minutes.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <glib.h>

#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Runtime/Log.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/MediaTestServer.h"

namespace otvbench {

void printChannelSwitchesRow(const char* name) {
  constexpr int kSwitches = 1000;
  using platform::media::PipelineTeardown;
  platform::runtime::LogCapture quiet;
  otvtest::MediaTestServer first;
  otvtest::MediaTestServer second;
  const std::string channels[] = {first.url(otvtest::MediaTestServer::Resource::livePlaylist),
                                  second.url(otvtest::MediaTestServer::Resource::livePlaylist)};
  std::mt19937 random(49);
  std::uniform_real_distribution<double> gap(0.05, 0.3);
  std::shared_ptr<platform::media::MediaPlayer> player = platform::media::MediaPlayer::make();
  player->play();
  double longest = 0;
  int refused = 0;
  int failed = 0;
  for (int i = 0; i < kSwitches; ++i) {
    // The switch is a turn of its own, timed with the rest.
    longest = std::max(longest, longestTurn(
                                    [&, i, done = false]() mutable {
                                      if (!done) {
                                        if (player->error())
                                          ++(player->error()->starts_with("no new stream") ? refused : failed);
                                        player->replaceCurrentItem(channels[i % 2]);
                                        done = true;
                                      }
                                      return false;
                                    },
                                    gap(random)));
  }
  player->replaceCurrentItem(std::nullopt);
  player.reset();
  longest = std::max(longest, longestTurn([] { return PipelineTeardown::waitUntilIdle(0); }, 30));
  const bool idle = PipelineTeardown::waitUntilIdle(0);
  std::string line = "hostile: " + std::string(name);
  line.resize(std::max<std::size_t>(line.size(), 43), ' ');
  std::printf(
      "%s longest turn %8.1f ms (SDK); goal <= 100 ms; %d items refused, %d failed, %zu pipelines set "
      "aside%s%s\n",
      line.c_str(), longest, refused, failed, PipelineTeardown::setAside(),
      idle ? "" : ", pipelines still waiting at the end", longest <= 100 && idle ? "" : "  MISSED");
  std::fflush(stdout);
}

}  // namespace otvbench
