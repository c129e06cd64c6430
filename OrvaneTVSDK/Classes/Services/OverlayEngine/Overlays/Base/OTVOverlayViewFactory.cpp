/*
 * Chooses and builds the concrete overlay view for a record from its overlay type. Each supported
 * type gets a fresh shared view through std::make_shared, which keeps the views' shared ownership
 * working. The factory keeps no state, and its result is null for types that have no view.
 */
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"

namespace otv {

std::shared_ptr<OTVOverlayView> OTVOverlayViewFactory::createOverlayView(const OTVOverlay& overlay,
                                                                         const OTVContainer& container) {
  switch (overlay.getOverlayType()) {
    case OTVOverlayType::image:
      return std::make_shared<OTVImageOverlayView>(overlay, container);
    case OTVOverlayType::banner:
      return std::make_shared<OTVBannerOverlayView>(overlay, container);
    case OTVOverlayType::headToHeadPoll:
      return std::make_shared<OTVHeadToHeadPollOverlayView>(overlay, container);
    // Both these types and unknown yield null, so every caller must check the result before using
    // it.
    case OTVOverlayType::twitter:
    case OTVOverlayType::unknown:
      return nullptr;
  }
  // Reached only for a type value outside the listed cases, which also gives no view.
  return nullptr;
}

}  // namespace otv
