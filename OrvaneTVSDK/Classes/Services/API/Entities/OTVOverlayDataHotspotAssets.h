#pragma once

#include <optional>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVOverlayDataHotspotAssetAudio.h"
#include "Services/API/Entities/OTVOverlayDataHotspotAssetImage.h"
#include "Services/API/Entities/OTVOverlayDataHotspotAssetVideo.h"

namespace otv {

/// A hotspot's media. The views use the first image.
/// A value record.
struct OTVOverlayDataHotspotAssets {
  std::optional<std::vector<OTVOverlayDataHotspotAssetAudio>> audio;
  std::optional<std::vector<OTVOverlayDataHotspotAssetVideo>> videos;
  std::optional<std::vector<OTVOverlayDataHotspotAssetImage>> images;

  OTVOverlayDataHotspotAssets() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVOverlayDataHotspotAssets(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotAssets&, const OTVOverlayDataHotspotAssets&) = default;
};

}  // namespace otv
