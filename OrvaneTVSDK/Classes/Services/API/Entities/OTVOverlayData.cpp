#include "Services/API/Entities/OTVOverlayData.h"

namespace otv {

OTVOverlayData::OTVOverlayData(const platform::foundation::JsonObject& json) {
  json.read("container", container);
  json.read("hotspotIndex", hotspotIndex);
  json.read("hotspots", hotspots);
}

const OTVOverlayDataHotspot* OTVOverlayData::defaultHotspot() const {
  if (!hotspots || hotspotIndex < 0 || static_cast<std::uint64_t>(hotspotIndex) >= hotspots->size()) return nullptr;
  return &(*hotspots)[static_cast<std::size_t>(hotspotIndex)];
}

}  // namespace otv
