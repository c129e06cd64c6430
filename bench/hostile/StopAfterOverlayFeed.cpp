// The row of a stop after a large overlay feed: the tests' live stream playing in the SDK's media
// player beside an overlay engine fed 60,000 records through the database (peers/rtdb_hostile), then
// everything stopped in one turn, as a host's stop does; the longest turn from that stop until its
// pipeline is freed and 8 s have passed (what the main thread freed then is the allocator's to take
// back, and the teardown's threads run meanwhile).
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
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"
#include "support/MediaTestServer.h"

namespace otvbench {

namespace {

// The database service's overlay reports, given to the engine as the player controller gives them.
class FeedToEngine final : public otv::OTVDatabaseServiceDelegate {
 public:
  explicit FeedToEngine(std::shared_ptr<otv::OTVOverlayEngine> engine) : engine_(std::move(engine)) {}
  void channelDidChangeStatus(const std::string&, const std::optional<std::string>&, bool) override {}
  void channelDidChangeOverlay(const std::string&, otv::OTVDatabaseServiceOverlayOperation operation,
                               const otv::OTVOverlay& overlay) override {
    switch (operation) {
      case otv::OTVDatabaseServiceOverlayOperation::added:
        engine_->addOverlayView(overlay);
        break;
      case otv::OTVDatabaseServiceOverlayOperation::changed:
        engine_->updateOverlayView(overlay);
        break;
      case otv::OTVDatabaseServiceOverlayOperation::removed:
        if (overlay.id) engine_->removeOverlayView(*overlay.id);
        break;
    }
  }
  void overlayDidChange(const std::string&, const std::string&, const otv::OTVOverlay&) override {}

 private:
  std::shared_ptr<otv::OTVOverlayEngine> engine_;
};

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
  service->setDelegate(std::make_shared<FeedToEngine>(engine));
  service->startMonitoringOverlays("c1");
  longestTurn([&] { return engine->overlays().size() == 60000; }, 60);
  if (engine->overlays().size() != 60000) {
    std::fprintf(stderr, "hostile: the engine held %zu of 60,000 records\n", engine->overlays().size());
    return 1e9;
  }
  // The stop, in one turn of its own: the engine told, the feed and the player let go.
  bool stopped = false;
  gint64 stoppedAt = 0;
  auto stop = [&] {
    engine->playerView(*player, otv::OTVPlayerState::stopped);
    service.reset();
    database.reset();
    media->replaceCurrentItem(std::nullopt);
    media.reset();
    stopped = true;
    stoppedAt = g_get_monotonic_time();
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
        return stopped && g_get_monotonic_time() - stoppedAt >= gint64(kAfterStopSeconds * G_USEC_PER_SEC) &&
               platform::media::PipelineTeardown::waitUntilIdle(0);
      },
      60);
  engine.reset();
  // What the engine and the client left queued goes before the next run.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  return longest;
}

}  // namespace otvbench
