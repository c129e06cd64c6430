#pragma once

#include <optional>

#include "Platform/Foundation/JsonObject.h"
#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissPosition.h"
#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissStradling.h"
#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismissStyle.h"

namespace otv {

/// A banner's close button: whether there is one, where on the banner's outline it sits, how it
/// lies across the edge there, and whether it shows text. A value record.
struct OTVBannerOverlayDataHotspotDismiss {
  std::optional<OTVBannerOverlayDataHotspotDismissPosition> position;
  std::optional<OTVBannerOverlayDataHotspotDismissStradling> stradling;
  std::optional<OTVBannerOverlayDataHotspotDismissStyle> style;
  bool enable = false;

  OTVBannerOverlayDataHotspotDismiss() = default;
  /// Decodes a hotspot's "dismiss" object; a text naming no case leaves its field absent.
  explicit OTVBannerOverlayDataHotspotDismiss(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVBannerOverlayDataHotspotDismiss&,
                         const OTVBannerOverlayDataHotspotDismiss&) = default;
};

}  // namespace otv
