#pragma once

#include "Platform/Foundation/Url.h"
#include "Services/API/Entities/OTVOverlay.h"

namespace otv {

class OTVOverlayView;

/// What an overlay view reports to its owner (the overlay engine), on the main thread. A view
/// does not own its delegate: a delegate that has gone is simply not told.
class OTVOverlayViewDelegate {
 public:
  virtual ~OTVOverlayViewDelegate() = default;

  /// `overlayView` has finished entering (its enter behaviour completed); `overlay` is its record.
  virtual void overlayDidShow(OTVOverlayView& overlayView, const OTVOverlay& overlay) = 0;
  /// A handled tap on `overlayView` (or a sponsor picture of a poll) asks for `url` to be opened.
  /// The view's state has already changed when this arrives.
  virtual void requiredToOpenUrl(OTVOverlayView& overlayView, const OTVOverlay& overlay,
                                 const platform::foundation::Url& url) = 0;
  /// `overlayView` has left and is hidden again (its run ended); `overlay` is its record.
  virtual void overlayDidEnd(OTVOverlayView& /*overlayView*/, const OTVOverlay& /*overlay*/) {}
};

}  // namespace otv
