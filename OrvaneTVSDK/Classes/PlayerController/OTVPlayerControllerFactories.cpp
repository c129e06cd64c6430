#include "PlayerController/OTVPlayerControllerFactories.h"

#include "Services/API/OTVNetworkingService.h"
#include "Services/Database/OTVDatabaseService.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "Services/PlayerEngine/OTVPlayerEngine.h"

namespace otv {

OTVPlayerControllerFactories OTVPlayerControllerFactories::defaults() {
  OTVPlayerControllerFactories factories;
  factories.makeNetworkingService = [] { return std::make_shared<OTVNetworkingService>(); };
  factories.makeDatabaseService = [] { return OTVDatabaseService::make(); };
  factories.makePlayerEngine = [](std::shared_ptr<platform::ui::View> rootView) {
    return OTVPlayerEngine::make(std::move(rootView));
  };
  factories.makeOverlayEngine = [](std::shared_ptr<platform::ui::View> rootView) {
    return std::make_shared<OTVOverlayEngine>(std::move(rootView));
  };
  return factories;
}

}  // namespace otv
