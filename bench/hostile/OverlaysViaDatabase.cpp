// The rows of overlays through the database: the database peer's overlays feed through the SDK's
// database client, its database service and a playing overlay engine with its views.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/View.h"
#include "Services/Database/OTVDatabaseService.h"
#include "bench/EngineOverlayReports.h"
#include "bench/PlayingEngine.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "bench/hostile/StreamWatch.h"

namespace otvbench {

namespace {

// The database peer's overlays feed `mode` through the SDK's client, database service and a
// playing overlay engine on a 1280x720 root view; `measure` runs the loop and gives the row's turn.
double overlaysThroughDatabase(const std::string& mode, const std::function<double(otv::OTVOverlayEngine&)>& measure) {
  platform::runtime::LogCapture quiet;
  auto player = std::make_shared<otvtest::InertPlayerView>();
  auto engine = playingEngine(*player);
  auto reports = std::make_shared<EngineOverlayReports>(engine);
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=" + mode);
  auto service = otv::OTVDatabaseService::make(database->root());
  service->setDelegate(reports);
  service->startMonitoringOverlays("c1");
  const double longest = measure(*engine);
  service.reset();
  database.reset();
  engine.reset();
  // What the client, the views and the picture loads left queued goes before the next run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return longest;
}

// The overlays feed `mode`: 60,000 records in eight merges, then after 3 s one last message. The
// longest turn from the engine holding the 60,000 until `ended` (polled between turns, so cheap)
// says it holds what the last message leaves, at most `seconds`; then `holds`, once and untimed,
// may look at all it holds. 1e9 when the engine did not come to the 60,000, to `ended` or to
// `holds`.
double afterSixtyThousand(const std::string& mode, const std::function<bool(const otv::OTVOverlayEngine&)>& ended,
                          double seconds, const std::function<bool(const otv::OTVOverlayEngine&)>& holds = {}) {
  return overlaysThroughDatabase(mode, [&](otv::OTVOverlayEngine& engine) {
    longestTurn([&] { return engine.overlays().size() == 60000; }, 60);
    if (engine.overlays().size() != 60000) {
      std::fprintf(stderr, "hostile: the engine held %zu of 60,000 records\n", engine.overlays().size());
      return 1e9;
    }
    const double longest = longestTurn([&] { return ended(engine); }, seconds);
    if (!ended(engine) || (holds && !holds(engine))) {
      std::fprintf(stderr, "hostile: %s: the engine held %zu records, not what the last message leaves, after %.0f s\n",
                   mode.c_str(), engine.overlays().size(), seconds);
      return 1e9;
    }
    return longest;
  });
}

// The row of the node replaced every second: how long the flood's frames are counted, and the
// share of the frames shown without the flood that must still be shown during it.
constexpr double kFloodWindowSeconds = 15;
constexpr double kLeastFrameShare = 0.9;

// One run of that row: the longest turn from the service's start until 16 s passed and the
// flood's window closed, and in the 15 s just before, the stream playing without the flood; the
// frames the stream showed in the flood's first 15 s (from the first records reaching the engine)
// and in those 15 s before; why the stream did not play.
struct ReplacedEverySecond {
  double longest = 0;
  double quietLongest = 0;
  int floodFrames = 0;
  int quietFrames = 0;
  std::optional<std::string> failure;
};

ReplacedEverySecond replacedEverySecond() {
  ReplacedEverySecond run;
  StreamWatch stream;
  // Untimed: the stream's start is not the work this row looks at.
  stream.waitUntilPlaying(60);
  const int quietFrom = stream.frames();
  run.quietLongest = longestTurn([] { return false; }, kFloodWindowSeconds);
  run.quietFrames = stream.frames() - quietFrom;
  run.longest = overlaysThroughDatabase("overlayflood", [&](otv::OTVOverlayEngine& engine) {
    const gint64 start = g_get_monotonic_time();
    gint64 floodFrom = 0;
    int framesFrom = 0;
    bool counted = false;
    const double longest = longestTurn(
        [&] {
          const gint64 now = g_get_monotonic_time();
          if (floodFrom == 0 && !engine.overlays().empty()) {
            floodFrom = now;
            framesFrom = stream.frames();
          }
          if (floodFrom != 0 && !counted && now - floodFrom >= gint64(kFloodWindowSeconds * G_USEC_PER_SEC)) {
            run.floodFrames = stream.frames() - framesFrom;
            counted = true;
          }
          return counted && now - start >= 16 * G_USEC_PER_SEC;
        },
        30);
    if (!counted) std::fprintf(stderr, "hostile: the overlays flood did not reach the engine\n");
    // The peer's overlays are 8 % x 8 % of the frame: the area bound, not the count, sets how many show.
    constexpr std::size_t kShown = std::min(otv::OTVOverlayEngine::kMaxOverlays,
                                            otv::OTVOverlayEngine::kMaxScreensOfOverlays * 10000 / 64);
    if (engine.overlaysContainerView()->subviews().size() != kShown) {
      std::fprintf(stderr, "hostile: %zu overlay views after the flood\n",
                   engine.overlaysContainerView()->subviews().size());
    }
    return longest;
  });
  run.failure = stream.failure();
  if (!run.failure && stream.frames() == 0) run.failure = "the stream showed no frame";
  return run;
}

}  // namespace

double overlaysRemovedThroughDatabase() {
  return afterSixtyThousand(
      "overlays", [](const otv::OTVOverlayEngine& engine) { return engine.overlays().empty(); }, 30);
}

double overlaysReplacedThroughDatabase() {
  // The records are kept by id, in order: once the first is a new one and there are 60,000, no old
  // one is left. Then, once, untimed: exactly the new ones.
  return afterSixtyThousand(
      "overlaysreplace",
      [](const otv::OTVOverlayEngine& engine) {
        return engine.overlays().size() == 60000 && engine.overlays().begin()->first.starts_with("p");
      },
      60,
      [](const otv::OTVOverlayEngine& engine) {
        int i = 0;
        char id[16];
        for (const auto& [key, record] : engine.overlays()) {
          std::snprintf(id, sizeof id, "p%05d", i++);
          if (key != id || record.id != key) return false;
        }
        return i == 60000;
      });
}

double overlaysNulledThroughDatabase() {
  return afterSixtyThousand(
      "overlaysnull", [](const otv::OTVOverlayEngine& engine) { return engine.overlays().empty(); }, 60);
}

void printReplacedEverySecondRow(const char* name) {
  // The worst of the runs: the longest turn, the run whose video kept up least, the first failure.
  ReplacedEverySecond worst;
  double worstShare = 2;
  for (int i = 0; i < kRuns; ++i) {
    const ReplacedEverySecond next = replacedEverySecond();
    worst.longest = std::max(worst.longest, next.longest);
    worst.quietLongest = std::max(worst.quietLongest, next.quietLongest);
    const double share = next.quietFrames > 0 ? double(next.floodFrames) / next.quietFrames : 0;
    if (share < worstShare) {
      worstShare = share;
      worst.floodFrames = next.floodFrames;
      worst.quietFrames = next.quietFrames;
    }
    if (!worst.failure) worst.failure = next.failure;
  }
  const bool missed = worst.longest > 100 || worstShare < kLeastFrameShare || worst.failure;
  std::string line = "hostile: " + std::string(name);
  line.resize(std::max<std::size_t>(line.size(), 43), ' ');
  std::printf(
      "%s longest turn %8.1f ms (SDK); goal <= 100 ms; video beside it: %d frames shown in the flood's %.0f s "
      "vs %d in %.0f s without it (the same player and stream, just before; longest turn then %.1f ms); "
      "goal >= %.0f %%%s%s%s\n",
      line.c_str(), worst.longest, worst.floodFrames, kFloodWindowSeconds, worst.quietFrames, kFloodWindowSeconds,
      worst.quietLongest, kLeastFrameShare * 100, worst.failure ? "; " : "",
      worst.failure ? worst.failure->c_str() : "", missed ? "  MISSED" : "");
  std::fflush(stdout);
}

}  // namespace otvbench
