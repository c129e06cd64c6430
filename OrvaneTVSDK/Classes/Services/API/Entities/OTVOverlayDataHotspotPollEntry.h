#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Foundation/JsonObject.h"

namespace otv {

/// One side of a head-to-head poll. A value record.
struct OTVOverlayDataHotspotPollEntry {
  std::optional<std::string> title;
  std::optional<std::string> imageUrl;  // "image.url", made absolute with the asset host
  std::int64_t votes = 0;

  OTVOverlayDataHotspotPollEntry() = default;
  /// Decodes from one JSON object; never fails. A relative image address gets the asset host
  /// in front (reading the network settings and writing a "Host " line).
  explicit OTVOverlayDataHotspotPollEntry(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotPollEntry&, const OTVOverlayDataHotspotPollEntry&) = default;
};

}  // namespace otv
