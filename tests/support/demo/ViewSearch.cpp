/*
 * Geometry and visibility checks the demo's watchers make on the live view tree, all based on each
 * view's presentation values, that is, on what is drawn now.
 */
#include "ViewSearch.h"

#include "Platform/UI/ImageView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"

namespace demo {

platform::ui::Rect frameIn(const platform::ui::View& root, const platform::ui::View& view) {
  const auto presentation = view.presentation();
  // The origin is converted from the superview's coordinates, in which a frame is expressed; the
  // size is kept as it is.
  return platform::ui::Rect(root.convertFrom(presentation.frame.origin, view.superview().get()),
                            presentation.frame.size);
}

bool isDrawn(const platform::ui::View& view, double minimumAlpha) {
  double alpha = 1.0;
  // The walk goes up to the top of the tree, not only to the watcher's root.
  for (const platform::ui::View* at = &view; at; at = at->superview().get()) {
    if (at->isHidden()) return false;
    alpha *= at->presentation().alpha;
  }
  return alpha >= minimumAlpha;
}

bool tapAtCentreReaches(platform::ui::View& root, const platform::ui::View& view) {
  const platform::ui::Rect frame = frameIn(root, view);
  for (auto hit = root.hitTest(platform::ui::Point{frame.midX(), frame.midY()}); hit; hit = hit->superview()) {
    if (hit.get() == &view) return true;
  }
  return false;
}

bool pictureIsIn(const otv::OTVOverlayView& overlay) {
  const auto* image = dynamic_cast<const otv::OTVImageOverlayView*>(&overlay);
  return !image || (image->imageView() && image->imageView()->image());
}

}  // namespace demo
