#pragma once

#include <memory>

#include "Services/API/Entities/OTVPlatformType.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otv {

/// Chooses the player view for a stream's platform type when the host has supplied none.
class OTVPlayerViewFactory {
 public:
  OTVPlayerViewFactory() = default;

  /// A new view with an empty frame (the engine sizes it): an OTVYouTubePlayerView for
  /// `videoYouTube`, an OTVDefaultPlayerView on the system media player for every other type
  /// (`unknown`, `videoTwitch` once resolved to its playlist, `videoOrvane`). Main thread only.
  static std::shared_ptr<OTVPlayerView> createPlayerView(OTVPlatformType platformType);
};

}  // namespace otv
