#include "Services/API/Entities/OTVOverlayDataHotspotAssetImage.h"

#include "Services/API/Entities/RecordFields.h"

namespace otv {

OTVOverlayDataHotspotAssetImage::OTVOverlayDataHotspotAssetImage(const platform::foundation::JsonObject& json) {
  json.read("_id", id);
  json.read("name", name);
  json.read("fileName", fileName);
  json.read("type", type);
  json.read("url", url);
  readHeld(json, "user", user);
}

}  // namespace otv
