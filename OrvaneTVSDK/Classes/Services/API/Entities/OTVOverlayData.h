#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVContainer.h"
#include "Services/API/Entities/OTVOverlayDataHotspot.h"

namespace otv {

/// What an overlay shows and where: its hotspots, the index of the one it shows, and a
/// coordinate frame. A value record.
struct OTVOverlayData {
  std::optional<OTVContainer> container;
  /// Position in `hotspots` of the default hotspot, kept as it arrives: it may lie outside the
  /// list (or the list be absent), so every reader checks it first (see defaultHotspot()).
  std::int64_t hotspotIndex = 0;
  std::optional<std::vector<OTVOverlayDataHotspot>> hotspots;

  OTVOverlayData() = default;
  /// Decodes from one JSON object; never fails.
  explicit OTVOverlayData(const platform::foundation::JsonObject& json);

  /// The hotspot at `hotspotIndex`, or null when there is no list or the index lies outside it.
  const OTVOverlayDataHotspot* defaultHotspot() const;

  friend bool operator==(const OTVOverlayData&, const OTVOverlayData&) = default;
};

}  // namespace otv
