#pragma once

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// An audio asset of a hotspot: it carries no data, so a list of them keeps only its length.
struct OTVOverlayDataHotspotAssetAudio {
  OTVOverlayDataHotspotAssetAudio() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVOverlayDataHotspotAssetAudio(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotAssetAudio&, const OTVOverlayDataHotspotAssetAudio&) = default;
};

}  // namespace otv
