#include "PlayerController/OTVPlayerControllerFactories.h"

#include "Services/API/OTVNetworkingService.h"
#include "Services/Database/OTVDatabaseService.h"

namespace otv {

OTVPlayerControllerFactories OTVPlayerControllerFactories::defaults() {
  OTVPlayerControllerFactories factories;
  factories.makeNetworkingService = [] { return std::make_shared<OTVNetworkingService>(); };
  factories.makeDatabaseService = [] { return OTVDatabaseService::make(); };
  return factories;
}

}  // namespace otv
