#pragma once

#include <optional>
#include <string_view>
#include <type_traits>

namespace otv {

enum class OTVBannerOverlayDataHotspotDismissPosition {
  centerTop,
  rightTop,
  rightMiddle,
  rightBottom,
  centerBottom,
  leftBottom,
  leftMiddle,
  leftTop
};

std::string_view rawValue(OTVBannerOverlayDataHotspotDismissPosition value);
/// The case whose raw value is exactly `text` (case-sensitive, untrimmed), or nothing.
std::optional<OTVBannerOverlayDataHotspotDismissPosition> fromRawValue(
    std::string_view text, std::type_identity<OTVBannerOverlayDataHotspotDismissPosition>);
std::string_view caseName(OTVBannerOverlayDataHotspotDismissPosition value);

}  // namespace otv
