#include "Services/API/Entities/OTVOverlayDataHotspotAssets.h"

namespace otv {

OTVOverlayDataHotspotAssets::OTVOverlayDataHotspotAssets(const platform::foundation::JsonObject& json) {
  json.read("audio", audio);
  json.read("videos", videos);
  json.read("images", images);
}

}  // namespace otv
