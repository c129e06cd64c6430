/*
 * Passes each layout pass on to the delegate after the platform's own layout, so overlay frames
 * follow the current bounds.
 */
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerView.h"

namespace otv {

OTVOverlaysContainerView::OTVOverlaysContainerView(const platform::ui::Rect& frame) : View(frame) {}

void OTVOverlaysContainerView::layoutSubviews() {
  View::layoutSubviews();
  if (auto listener = delegate()) listener->layoutDidChange();
}

}  // namespace otv
