#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

enum class OTVBannerOverlayDataHotspotDismissStyle { icon, iconWithText };

/// Raw values "icon", "icon_with_text".
constexpr std::array<EnumCase<OTVBannerOverlayDataHotspotDismissStyle>, 2> enumCases(OTVBannerOverlayDataHotspotDismissStyle) {
  return {{
      {OTVBannerOverlayDataHotspotDismissStyle::icon, "icon", "icon"},
      {OTVBannerOverlayDataHotspotDismissStyle::iconWithText, "icon_with_text", "iconWithText"},
  }};
}

}  // namespace otv
