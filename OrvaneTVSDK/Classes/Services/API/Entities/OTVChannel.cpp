#include "Services/API/Entities/OTVChannel.h"

#include "Platform/Foundation/SharedValueEquality.h"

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

bool operator==(const OTVChannel& a, const OTVChannel& b) {
  return a.id == b.id && a.name == b.name && platform::foundation::equalSharedValues(a.live, b.live) &&
         a.thumbnailUrl == b.thumbnailUrl && a.bannerUrl == b.bannerUrl && a.container == b.container &&
         a.overlays == b.overlays && a.liveOverlays == b.liveOverlays && a.user == b.user && a.owned == b.owned &&
         a.timelineEnabled == b.timelineEnabled && a.playerSettings == b.playerSettings;
}

}  // namespace otv
