#pragma once

#include <optional>

#include "Platform/Foundation/HeldOptional.h"
#include "Platform/Foundation/JsonObject.h"
#include "Platform/UI/Geometry.h"
#include "Services/API/Entities/OTVBannerOverlayDataHotspotDismiss.h"
#include "Services/API/Entities/OTVOverlayDataHotspotAssets.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"
#include "Services/API/Entities/OTVOverlayDataHotspotProperties.h"

namespace otv {

/// One hotspot of an overlay: a rectangle in whole percent of the overlays container's bounds,
/// with its properties, assets and, for the kinds that need them, the banner's close button and
/// the poll's styling. A value record.
struct OTVOverlayDataHotspot {
  std::optional<OTVBannerOverlayDataHotspotDismiss> dismiss;
  platform::ui::Point position;  // "position.left" and "position.top", read as integers
  platform::ui::Size size;       // "size.width" and "size.height", read as integers
  std::optional<OTVOverlayDataHotspotProperties> properties;
  std::optional<OTVOverlayDataHotspotAssets> assets;
  platform::foundation::HeldOptional<OTVOverlayDataHotspotPoll> poll;  // on the heap: only poll hotspots carry one

  OTVOverlayDataHotspot() = default;
  /// Decodes from one JSON object; never fails. A missing coordinate is 0.
  explicit OTVOverlayDataHotspot(const platform::foundation::JsonObject& json);

  friend bool operator==(const OTVOverlayDataHotspot&, const OTVOverlayDataHotspot&) = default;
};

}  // namespace otv
