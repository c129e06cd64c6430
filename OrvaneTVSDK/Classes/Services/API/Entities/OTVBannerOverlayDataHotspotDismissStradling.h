#pragma once

#include <array>

#include "Common/RawRepresentable.h"

namespace otv {

enum class OTVBannerOverlayDataHotspotDismissStradling { default1, inside, outsideHorizontal, outsideVertical };

/// Raw values "default", "inside", "outside_horizontal", "outside_vertical".
constexpr std::array<EnumCase<OTVBannerOverlayDataHotspotDismissStradling>, 4> enumCases(OTVBannerOverlayDataHotspotDismissStradling) {
  return {{
      {OTVBannerOverlayDataHotspotDismissStradling::default1, "default", "default1"},
      {OTVBannerOverlayDataHotspotDismissStradling::inside, "inside", "inside"},
      {OTVBannerOverlayDataHotspotDismissStradling::outsideHorizontal, "outside_horizontal", "outsideHorizontal"},
      {OTVBannerOverlayDataHotspotDismissStradling::outsideVertical, "outside_vertical", "outsideVertical"},
  }};
}

}  // namespace otv
