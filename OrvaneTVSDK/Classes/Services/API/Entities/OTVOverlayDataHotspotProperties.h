#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// A hotspot's display properties: the link a tap opens, the opacity in percent and the names of
/// the enter, click and exit behaviours, all as they arrive. A value record.
struct OTVOverlayDataHotspotProperties {
  std::optional<std::string> href;
  std::int64_t opacity = 100;  // percent: 100 opaque, 0 transparent
  std::optional<std::string> behaviourOnExit;
  std::optional<std::string> behaviourOnClick;
  std::optional<std::string> behaviourOnEnter;

  OTVOverlayDataHotspotProperties() = default;
  /// Decodes from one JSON object; never fails. Without "opacity" the opacity stays 100.
  explicit OTVOverlayDataHotspotProperties(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotProperties&, const OTVOverlayDataHotspotProperties&) = default;
};

}  // namespace otv
