#pragma once

#include <functional>
#include <memory>

#include "Platform/UI/View.h"
#include "Services/API/OTVNetworkingServiceProtocol.h"
#include "Services/Database/OTVDatabaseServiceProtocol.h"
#include "Services/OverlayEngine/OTVOverlayEngineProtocol.h"
#include "Services/PlayerEngine/OTVPlayerEngineProtocol.h"

namespace otv {

/// How the player controller makes what it holds: the two services once, at its construction,
/// and a pair of engines for every container view. `defaults()` gives the SDK's own classes;
/// tests hand in their own makers. A maker may return null: the controller then goes without
/// that part (each call on it is skipped).
struct OTVPlayerControllerFactories {
  using MakeNetworkingService = std::function<std::shared_ptr<OTVNetworkingServiceProtocol>()>;
  using MakeDatabaseService = std::function<std::shared_ptr<OTVDatabaseServiceProtocol>()>;
  using MakePlayerEngine =
      std::function<std::shared_ptr<OTVPlayerEngineProtocol>(std::shared_ptr<platform::ui::View> rootView)>;
  /// Makes the overlay engine on the player engine's overlays layer.
  using MakeOverlayEngine =
      std::function<std::shared_ptr<OTVOverlayEngineProtocol>(std::shared_ptr<platform::ui::View> rootView)>;

  /// OTVNetworkingService, OTVDatabaseService, OTVPlayerEngine and OTVOverlayEngine.
  static OTVPlayerControllerFactories defaults();

  MakeNetworkingService makeNetworkingService;
  MakeDatabaseService makeDatabaseService;
  MakePlayerEngine makePlayerEngine;
  MakeOverlayEngine makeOverlayEngine;
};

}  // namespace otv
