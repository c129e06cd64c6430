#pragma once

#include <array>

#include "Common/RawRepresentable.h"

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

/// Raw values "center_top", "right_top", "right_middle", "right_bottom", "center_bottom", "left_bottom", "left_middle", "left_top".
constexpr std::array<EnumCase<OTVBannerOverlayDataHotspotDismissPosition>, 8> enumCases(OTVBannerOverlayDataHotspotDismissPosition) {
  return {{
      {OTVBannerOverlayDataHotspotDismissPosition::centerTop, "center_top", "centerTop"},
      {OTVBannerOverlayDataHotspotDismissPosition::rightTop, "right_top", "rightTop"},
      {OTVBannerOverlayDataHotspotDismissPosition::rightMiddle, "right_middle", "rightMiddle"},
      {OTVBannerOverlayDataHotspotDismissPosition::rightBottom, "right_bottom", "rightBottom"},
      {OTVBannerOverlayDataHotspotDismissPosition::centerBottom, "center_bottom", "centerBottom"},
      {OTVBannerOverlayDataHotspotDismissPosition::leftBottom, "left_bottom", "leftBottom"},
      {OTVBannerOverlayDataHotspotDismissPosition::leftMiddle, "left_middle", "leftMiddle"},
      {OTVBannerOverlayDataHotspotDismissPosition::leftTop, "left_top", "leftTop"},
  }};
}

}  // namespace otv
