// The overlay engine's records and views: preparing a container, adding, updating, removing and
// finding overlay views, and their layout. The timeline and the reports live in
// OTVOverlayEngine+Timeline.cpp.

#include "Services/OverlayEngine/OTVOverlayEngine.h"

#include <string>

#include "Platform/Runtime/Log.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"

namespace otv {

using platform::runtime::Log;
using platform::ui::AutoresizingMask;

OTVOverlayEngine::OTVOverlayEngine(std::shared_ptr<platform::ui::View> rootView) : rootView_(std::move(rootView)) {}

OTVOverlayEngine::~OTVOverlayEngine() {
  stopTimeCounting();
  setOverlays({});
  killOverlaysContainer();
}

void OTVOverlayEngine::prepare(const OTVChannel& channel) {
  if (!channel.timelineEnabled) {
    Log::line("OTVOverlayEngine: timeline is disabled");
    clearOverlaysContainer();
    return;
  }
  if (!channel.container) {
    clearOverlaysContainer();
    return;
  }
  prepare(*channel.container);
}

void OTVOverlayEngine::prepare(const OTVContainer& container) {
  killOverlaysContainer();
  container_ = container;
  auto containerView =
      std::make_shared<OTVOverlaysContainerView>(rootView_ ? rootView_->bounds() : platform::ui::Rect());
  containerView->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  containerView->setClipsToBounds(true);
  containerView->setDelegate(weak_from_this());
  if (rootView_) rootView_->addSubview(containerView);
  overlaysContainerView_ = std::move(containerView);
  isOverlaysHasBeenStarted_ = false;
  roomSearchFrom_ = 0;
  hasRefusedOverlays_ = false;
  hasDroppedOverlays_ = false;
}

void OTVOverlayEngine::clearOverlaysContainer() {
  killOverlaysContainer();
  overlaysContainerView_.reset();
  container_.reset();
}

void OTVOverlayEngine::setOverlays(const OverlayMap& overlays) {
  overlays_.clear();
  arrivalOf_.clear();
  arrivals_.clear();
  roomSearchFrom_ = 0;
  hasRefusedOverlays_ = false;
  hasDroppedOverlays_ = false;
  removeAllOverlays();
  for (const auto& [overlayId, overlay] : overlays) setOverlay(overlayId, overlay);
}

void OTVOverlayEngine::setOverlay(const std::string& overlayId, const std::optional<OTVOverlay>& overlay) {
  const bool stored = overlays_.contains(overlayId);
  if (stored && overlay) {
    updateOverlayView(*overlay);
  } else if (stored) {
    removeOverlayView(overlayId);
  } else if (overlay) {
    addOverlayView(*overlay);
  }
}

void OTVOverlayEngine::addOverlayView(const OTVOverlay& overlay) {
  if (!overlay.enabled || !overlay.streamON || !overlay.id) return;
  if (getOverlayView(overlay.id)) {
    Log::line("OTVOverlayEngine: overlay is already added");
    return;
  }
  if (!container_ || !overlaysContainerView_) {
    Log::line("OTVOverlayEngine: container is not setup");
    return;
  }
  if (overlays_.size() >= kMaxOverlays && !overlays_.contains(*overlay.id) && !makeRoom()) {
    // One line until the records are dropped or a channel is prepared, not one per record: a
    // feed may bring tens of thousands in one message.
    if (!hasRefusedOverlays_) {
      Log::line("OTVOverlayEngine: refused overlays past " + std::to_string(kMaxOverlays) + " for this channel");
      hasRefusedOverlays_ = true;
    }
    return;
  }
  auto view = OTVOverlayViewFactory::createOverlayView(overlay, *container_);
  if (!view) {
    Log::line("OTVOverlayEngine: can't create view for that kind of overlay");
    return;
  }
  view->setDelegate(weak_from_this());
  overlaysContainerView_->addSubview(view);
  viewsById_.insert_or_assign(*overlay.id, view);
  overlays_.insert_or_assign(*overlay.id, overlay);
  noteArrival(*overlay.id);
  if (isOverlaysHasBeenStarted_) view->start(elapsedTime_);
}

void OTVOverlayEngine::updateOverlayView(const OTVOverlay& overlay) {
  if (!overlay.id) return;
  removeOverlayView(*overlay.id);
  addOverlayView(overlay);
}

void OTVOverlayEngine::removeOverlayView(const std::string& overlayId) {
  if (auto view = getOverlayView(overlayId)) view->removeFromSuperview();
  viewsById_.erase(overlayId);
  overlays_.erase(overlayId);
  forgetArrival(overlayId);
}

void OTVOverlayEngine::noteArrival(const std::string& overlayId) {
  forgetArrival(overlayId);
  arrivalOf_.emplace(overlayId, nextArrival_);
  arrivals_.emplace(nextArrival_, overlayId);
  ++nextArrival_;
}

void OTVOverlayEngine::forgetArrival(const std::string& overlayId) {
  const auto found = arrivalOf_.find(overlayId);
  if (found == arrivalOf_.end()) return;
  arrivals_.erase(found->second);
  arrivalOf_.erase(found);
}

bool OTVOverlayEngine::makeRoom() {
  // Records before the cursor were on screen at the latest search; views leave the screen only as
  // the timeline goes on, and each tick sends the search back to the oldest record.
  for (auto it = arrivals_.lower_bound(roomSearchFrom_); it != arrivals_.end(); ++it) {
    const auto view = getOverlayView(it->second);
    if (view && view->getState() != OTVOverlayState::unknown) continue;
    roomSearchFrom_ = it->first;
    const std::string overlayId = it->second;
    removeOverlayView(overlayId);
    if (!hasDroppedOverlays_) {
      Log::line("OTVOverlayEngine: overlays past " + std::to_string(kMaxOverlays) +
                " for this channel: the oldest not on screen give way to newer ones");
      hasDroppedOverlays_ = true;
    }
    return true;
  }
  roomSearchFrom_ = nextArrival_;
  return false;
}

std::shared_ptr<OTVOverlayView> OTVOverlayEngine::getOverlayView(const std::optional<std::string>& overlayId) const {
  if (!overlaysContainerView_ || !overlayId) return nullptr;
  const auto found = viewsById_.find(*overlayId);
  if (found == viewsById_.end()) return nullptr;
  auto view = found->second.lock();
  // A view taken out of the container by other means is no longer the record's view.
  if (!view || view->superview() != overlaysContainerView_) return nullptr;
  return view;
}

void OTVOverlayEngine::removeAllOverlays() {
  if (!overlaysContainerView_) return;
  // A pass bottom to top, each view going as it is taken out; again for any a view added as it went.
  while (!overlaysContainerView_->subviews().empty()) {
    auto subviews = overlaysContainerView_->subviews();
    for (auto& subview : subviews) {
      subview->removeFromSuperview();
      subview.reset();
    }
  }
  viewsById_.clear();
}

void OTVOverlayEngine::killOverlaysContainer() {
  if (!overlaysContainerView_) return;
  removeAllOverlays();
  overlaysContainerView_->removeFromSuperview();
}

void OTVOverlayEngine::layoutDidChange() {
  if (!overlaysContainerView_) {
    Log::line("OTVOverlayEngine: container is not setup");
    return;
  }
  const platform::ui::Rect bounds = overlaysContainerView_->bounds();
  const auto subviews = overlaysContainerView_->subviews();
  for (const auto& subview : subviews) {
    auto view = std::dynamic_pointer_cast<OTVOverlayView>(subview);
    if (view && view->canUpdateRect()) view->updateRect(bounds);
  }
}

}  // namespace otv
