#pragma once

#include "Platform/Foundation/Url.h"
#include "Services/API/Entities/OTVOverlay.h"

namespace otv {

/// What the overlay engine reports to its owner (the player controller), on the main thread.
/// The engine does not own its delegate: a delegate that has gone is simply not told.
class OTVOverlayEngineDelegate {
 public:
  virtual ~OTVOverlayEngineDelegate() = default;

  /// An overlay view has finished entering; `overlay` is the record it showed.
  virtual void overlayDidShow(const OTVOverlay& overlay) = 0;
  /// A tap on an overlay asks for `url` to be opened. Sent before the engine hands the link to
  /// the system opener, which it does whatever the delegate does here (pausing the player, say).
  virtual void requiredToOpenUrl(const OTVOverlay& overlay, const platform::foundation::Url& url) = 0;
};

}  // namespace otv
