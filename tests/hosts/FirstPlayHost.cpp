// A host whose first play is the process's first use of GStreamer, with GStreamer's registry an
// empty file (GST_REGISTRY_1_0): GStreamer scans every plugin and writes the registry at the end.
// It plays ADDRESS on the system media player and watches its own main loop meanwhile, with a
// timer every 10 ms.
//
//   GST_REGISTRY_1_0=EMPTY_FILE otv_first_play_host ADDRESS
//
// It prints "scanned within play: yes|no" (whether the registry was written once
// `replaceCurrentItem` returned), "turns while scanning: N" (the timer's turns before the registry
// was written), "longest turn ms: N" (the longest gap between two turns, from the play until the
// item is likely to keep up) and "playing", or "failed: <error>" or "timed out"; then it returns
// from main with status 0.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Platform/Media/GStreamerMediaPlayer.h"
#include "Platform/Runtime/RunLoop.h"

namespace {

constexpr double kTurnSeconds = 0.01;
constexpr double kPlaySeconds = 120;

bool written(const char* path) {
  struct stat status {};
  return stat(path, &status) == 0 && status.st_size > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* registry = std::getenv("GST_REGISTRY_1_0");
  if (argc != 2 || registry == nullptr) {
    std::fprintf(stderr, "usage: GST_REGISTRY_1_0=EMPTY_FILE %s ADDRESS\n", argv[0]);
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  auto& loop = platform::runtime::RunLoop::main();
  int turnsWhileScanning = 0;
  Clock::time_point last = Clock::now();
  double longest = 0;
  auto watch = loop.schedule(kTurnSeconds, true, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    if (!written(registry)) ++turnsWhileScanning;
  });

  auto player = std::make_shared<platform::media::GStreamerMediaPlayer>();
  last = Clock::now();
  player->replaceCurrentItem(std::string(argv[1]));
  std::printf("scanned within play: %s\n", written(registry) ? "yes" : "no");
  player->play();
  const bool ended =
      loop.runUntil([&] { return player->isPlaybackLikelyToKeepUp() || player->error().has_value(); }, kPlaySeconds);
  watch.cancel();
  std::printf("turns while scanning: %d\n", turnsWhileScanning);
  std::printf("longest turn ms: %d\n", static_cast<int>(longest * 1000));
  if (!ended) {
    std::printf("timed out\n");
  } else if (player->error()) {
    std::printf("failed: %s\n", player->error()->c_str());
  } else {
    std::printf("playing\n");
  }
  std::fflush(stdout);
  return 0;
}
