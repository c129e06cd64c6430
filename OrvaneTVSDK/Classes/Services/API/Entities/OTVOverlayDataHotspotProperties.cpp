#include "Services/API/Entities/OTVOverlayDataHotspotProperties.h"

namespace otv {

OTVOverlayDataHotspotProperties::OTVOverlayDataHotspotProperties(const platform::foundation::JsonObject& json) {
  json.read("href", href);
  json.read("opacity", opacity);
  json.read("behaviourOnExit", behaviourOnExit);
  json.read("behaviourOnClick", behaviourOnClick);
  json.read("behaviourOnEnter", behaviourOnEnter);
}

}  // namespace otv
