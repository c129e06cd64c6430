#include "Services/PlayerEngine/Players/Base/OTVPlayerViewFactory.h"

#include "Services/PlayerEngine/Players/OTVDefaultPlayerView.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"

namespace otv {

std::shared_ptr<OTVPlayerView> OTVPlayerViewFactory::createPlayerView(OTVPlatformType platformType) {
  switch (platformType) {
    case OTVPlatformType::videoYouTube:
      return std::make_shared<OTVYouTubePlayerView>();
    case OTVPlatformType::unknown:
    case OTVPlatformType::videoTwitch:
    case OTVPlatformType::videoOrvane:
      break;
  }
  return std::make_shared<OTVDefaultPlayerView>();
}

}  // namespace otv
