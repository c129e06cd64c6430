// The rows of overlays through the database: the database peer's overlays feed through the SDK's
// database client, its database service and a playing overlay engine with its views.
#include <glib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Database/Database.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/View.h"
#include "Services/Database/OTVDatabaseService.h"
#include "bench/hostile/Common.h"
#include "bench/hostile/Rows.h"

namespace otvbench {

namespace {

// The database service's overlay reports, given to the engine as the player controller gives them.
class OverlayReports final : public otv::OTVDatabaseServiceDelegate {
 public:
  explicit OverlayReports(std::shared_ptr<otv::OTVOverlayEngine> engine) : engine_(std::move(engine)) {}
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

// The database peer's overlays feed `mode` through the SDK's client, database service and a
// playing overlay engine on a 1280x720 root view; `measure` runs the loop and gives the row's turn.
double overlaysThroughDatabase(const std::string& mode, const std::function<double(otv::OTVOverlayEngine&)>& measure) {
  platform::runtime::LogCapture quiet;
  auto player = std::make_shared<otvtest::InertPlayerView>();
  auto engine = playingEngine(*player);
  auto reports = std::make_shared<OverlayReports>(engine);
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

}  // namespace

double overlaysRemovedThroughDatabase() {
  return overlaysThroughDatabase("overlays", [](otv::OTVOverlayEngine& engine) {
    longestTurn([&] { return engine.overlays().size() == 60000; }, 60);
    if (engine.overlays().size() != 60000) {
      std::fprintf(stderr, "hostile: the engine held %zu of 60,000 records\n", engine.overlays().size());
      return 1e9;
    }
    return longestTurn([&] { return engine.overlays().empty(); }, 30);
  });
}

double overlaysReplacedEverySecond() {
  return overlaysThroughDatabase("overlayflood", [](otv::OTVOverlayEngine& engine) {
    const double longest = longestTurn([] { return false; }, 16);
    if (engine.overlaysContainerView()->subviews().size() != otv::OTVOverlayEngine::kMaxOverlays) {
      std::fprintf(stderr, "hostile: %zu overlay views after the flood\n",
                   engine.overlaysContainerView()->subviews().size());
    }
    return longest;
  });
}

}  // namespace otvbench
