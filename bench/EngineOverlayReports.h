#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Services/Database/OTVDatabaseService.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"

namespace otvbench {

/// The database service's overlay reports, given to `engine` as the player controller gives them:
/// added, changed and removed records go to the engine's views; status and per-overlay reports
/// are dropped. Holds the engine; called on the main thread, as the service calls its delegate.
class EngineOverlayReports final : public otv::OTVDatabaseServiceDelegate {
 public:
  explicit EngineOverlayReports(std::shared_ptr<otv::OTVOverlayEngine> engine) : engine_(std::move(engine)) {}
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

}  // namespace otvbench
