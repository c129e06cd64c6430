#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/HeldOptional.h"
#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVUser.h"

namespace otv {

/// An image asset of a hotspot. `url` is kept exactly as it arrives (no asset host is added).
/// A value record.
struct OTVOverlayDataHotspotAssetImage {
  std::optional<std::string> id;  // "_id"
  std::optional<std::string> name;
  std::optional<std::string> fileName;
  std::optional<std::string> type;
  std::optional<std::string> url;
  platform::foundation::HeldOptional<OTVUser> user;  // on the heap: images seldom carry one

  OTVOverlayDataHotspotAssetImage() = default;
  /// Decodes from one JSON object; never fails (an empty object gives the all-default record).
  explicit OTVOverlayDataHotspotAssetImage(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspotAssetImage&, const OTVOverlayDataHotspotAssetImage&) = default;
};

}  // namespace otv
