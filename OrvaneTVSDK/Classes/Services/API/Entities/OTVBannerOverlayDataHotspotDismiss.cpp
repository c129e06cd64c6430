#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismiss.h"

namespace otv {

OTVBannerOverlayDataHotspotDismiss::OTVBannerOverlayDataHotspotDismiss(const platform::foundation::JsonObject& json) {
  json.read("position", position);
  json.read("stradling", stradling);
  json.read("style", style);
  json.read("enable", enable);
}

}  // namespace otv
