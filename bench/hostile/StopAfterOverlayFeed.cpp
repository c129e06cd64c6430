// The row of a stop after a large overlay feed: the tests' live stream playing in the SDK's media
// player beside an overlay engine fed 60,000 records through the database (peers/rtdb_hostile), then
// the overlays stopped in one turn, and the player's item let go of once the engine freed its
// records; the longest turn from that stop until the pipeline is freed and 8 s have passed (what the
// main thread freed is the allocator's to take back then, and the teardown's threads run meanwhile).
#include <glib.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/PipelineTeardown.h"
#include "Platform/Runtime/Log.h"
#include "Services/Database/OTVDatabaseService.h"
#include "bench/EngineOverlayReports.h"
#include "bench/PlayingEngine.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/MediaTestServer.h"

namespace otvbench {

namespace {

std::string feedStreamUrl() {
  static auto* server = new otvtest::MediaTestServer;
  return server->url(otvtest::MediaTestServer::Resource::livePlaylist);
}

constexpr double kAfterStopSeconds = 8;

}  // namespace

double stopAfterOverlayFeed() {
  platform::runtime::LogCapture quiet;
  std::shared_ptr<platform::media::MediaPlayer> media = platform::media::MediaPlayer::make();
  media->replaceCurrentItem(feedStreamUrl());
  media->play();
  // Untimed: the stream's start is not the work this row looks at.
  longestTurn([&] { return media->rate() == 1 || media->error(); }, 60);
  if (media->rate() != 1) {
    std::fprintf(stderr, "hostile: the stream did not play: %s\n", media->error() ? media->error()->c_str() : "");
    return 1e9;
  }
  auto player = std::make_shared<otvtest::InertPlayerView>();
  auto engine = playingEngine(*player);
  auto database = platform::database::Database::open(databasePeer().baseUrl() + "?ns=overlays");
  auto service = otv::OTVDatabaseService::make(database->root());
  auto reports = std::make_shared<EngineOverlayReports>(engine);
  service->setDelegate(reports);
  service->startMonitoringOverlays("c1");
  longestTurn([&] { return engine->overlays().size() == 60000; }, 60);
  if (engine->overlays().size() != 60000) {
    std::fprintf(stderr, "hostile: the engine held %zu of 60,000 records\n", engine->overlays().size());
    return 1e9;
  }
  // The stop, in one turn of its own, as the player controller's: the engine told, the feed's
  // watch ended (the database, the process's own, stays, and lets the feed's values go over the
  // turns that follow). The player's pipeline goes once the engine has freed its records (over a
  // few turns), as a stop that takes its time on a busy machine finds them: the main thread has
  // freed its 60,000 records by the time the pipeline is.
  bool stopped = false;
  bool letGo = false;
  gint64 letGoAt = 0;
  auto stop = [&] {
    engine->playerView(*player, otv::OTVPlayerState::stopped);
    service->stopMonitoringOverlays("c1");
    stopped = true;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer run) -> gboolean {
        (*static_cast<decltype(stop)*>(run))();
        return G_SOURCE_REMOVE;
      },
      &stop, nullptr);
  const double longest = longestTurn(
      [&] {
        if (stopped && !letGo && engine->overlays().empty()) {
          media->replaceCurrentItem(std::nullopt);
          media.reset();
          letGo = true;
          letGoAt = g_get_monotonic_time();
        }
        return letGo && g_get_monotonic_time() - letGoAt >= gint64(kAfterStopSeconds * G_USEC_PER_SEC) &&
               platform::media::PipelineTeardown::waitUntilIdle(0);
      },
      60);
  if (!letGo) std::fprintf(stderr, "hostile: the engine kept %zu records after the stop\n", engine->overlays().size());
  service.reset();
  database.reset();
  engine.reset();
  // What the engine and the client left queued goes before the next run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return longest;
}

}  // namespace otvbench
