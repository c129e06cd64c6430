#pragma once

#include <memory>

#include "Services/API/Entities/OTVContainer.h"
#include "Services/API/Entities/OTVOverlay.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

namespace otv {

/// Makes the overlay view that draws a record, chosen by the record's type.
class OTVOverlayViewFactory {
 public:
  /// A new view for `overlay` and `container` by `overlay.getOverlayType()`: an
  /// OTVImageOverlayView for `image`, an OTVBannerOverlayView for `banner`, an
  /// OTVHeadToHeadPollOverlayView for `headToHeadPoll`; none for `twitter` and `unknown`. The view
  /// is as its constructor leaves it: hidden in `unknown`, without a delegate or a superview.
  /// Every call makes a new view, which the caller owns.
  static std::shared_ptr<OTVOverlayView> createOverlayView(const OTVOverlay& overlay, const OTVContainer& container);
};

}  // namespace otv
