#include "Services/API/Entities/OTVChannel.h"

namespace otv {

OTVChannel::OTVChannel(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("name", name);
  json.read("live", live);
  json.read("thumbnail.url", thumbnailUrl);
  json.read("banner.url", bannerUrl);
  json.read("container", container);
  json.read("overlays", overlays);
  json.read("live_overlays", liveOverlays);
  json.read("user", user);
  json.read("isCurrentUserOwner", owned);
  json.read("timelineEnabled", timelineEnabled);
  json.read("playerSettings", playerSettings);
}

}  // namespace otv
