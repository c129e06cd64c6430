#pragma once

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// A video asset of a hotspot: it carries no data, so a list of them keeps only its length.
struct OTVOverlayDataHotspotAssetVideo {
  OTVOverlayDataHotspotAssetVideo() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVOverlayDataHotspotAssetVideo(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotAssetVideo&, const OTVOverlayDataHotspotAssetVideo&) = default;
};

}  // namespace otv
