// The overlay engine's building of views: which kept records have views, and the bounded number of
// views made and let go of in one turn of the main loop. Records live in OTVOverlayEngine.cpp.

#include <string>

#include "Platform/Runtime/Log.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"

namespace otv {

using platform::runtime::Log;

bool OTVOverlayEngine::isArmed(const std::string& overlayId) const {
  return overlays_.contains(overlayId) && (getOverlayView(overlayId) || changed_.contains(overlayId) ||
                                           timed_.contains(overlayId) || waiting_.contains(overlayId));
}

void OTVOverlayEngine::changed(const std::string& overlayId) {
  disarm(overlayId);
  changed_.push(overlayId);
  buildViews();
}

void OTVOverlayEngine::disarm(const std::string& overlayId) {
  changed_.erase(overlayId);
  timed_.erase(overlayId);
  waiting_.erase(overlayId);
  ended_.erase(overlayId);
  early_.erase(overlayId);
}

void OTVOverlayEngine::disarmAll() {
  changed_.clear();
  timed_.clear();
  waiting_.clear();
  ended_.clear();
  early_.clear();
  stale_.clear();
}

bool OTVOverlayEngine::isDue(const OTVOverlay& overlay) const {
  return !overlay.goLiveAt || overlay.start <= elapsedTime_ + 1;
}

void OTVOverlayEngine::buildViews() {
  // Views go after the change that dropped them, and room once they went.
  while (allowance_ > 0 && recordsLeft_ > 0) {
    const auto next = nextToBuild();
    if (!next) break;
    --recordsLeft_;
    build(*next);
  }
  if (allowance_ < kViewsPerTurn || recordsLeft_ < kRecordsPerTurn) requestTurn();
}

std::optional<std::string> OTVOverlayEngine::nextToBuild() {
  if (!changed_.empty()) return changed_.pop();
  if (!timed_.empty() && timed_.frontRank() <= elapsedTime_) return timed_.pop();
  if (!waiting_.empty() && makeRoom()) return waiting_.pop();
  return std::nullopt;
}

void OTVOverlayEngine::requestTurn() { turn_.schedule(); }

void OTVOverlayEngine::build(const std::string& overlayId) {
  const auto stored = overlays_.find(overlayId);
  auto view = getOverlayView(overlayId);
  const bool stale = stale_.erase(overlayId) > 0;
  if (stored == overlays_.end() || (view && (stale || view->overlay() != stored->second))) {
    if (view || viewsById_.contains(overlayId)) letGo(overlayId);
    view.reset();
  }
  if (stored == overlays_.end() || view) return;
  const OTVOverlay& overlay = stored->second;
  if (!isDue(overlay)) {
    // Made early only into free room, which a due record may take back.
    if (viewsById_.size() < kMaxOverlays) {
      early_.push(overlayId, -overlay.start);
      makeView(overlay);
    } else {
      timed_.push(overlayId, overlay.start - 1);
    }
    return;
  }
  if (!makeRoom()) {
    if (!hasWaited_) {
      Log::line("OTVOverlayEngine: overlays past " + std::to_string(kMaxOverlays) +
                " views for this channel wait for room");
      hasWaited_ = true;
    }
    waiting_.push(overlayId);
    return;
  }
  makeView(overlay);
}

bool OTVOverlayEngine::makeRoom() {
  if (viewsById_.size() < kMaxOverlays) return true;
  while (!ended_.empty()) {
    const std::string overlayId = ended_.pop();
    const auto view = getOverlayView(overlayId);
    if (!view || view->getState() != OTVOverlayState::unknown) continue;
    const OTVOverlay overlay = view->overlay();
    const double leftAt = view->startupTimestamp();
    letGo(overlayId);
    // A record that repeats wants a view again when its next run begins.
    if (overlays_.contains(overlayId) && overlay.goLiveAt && overlay.goLiveEvery && overlay.goLiveEveryValue > 0) {
      timed_.push(overlayId, leftAt + overlay.goLiveEveryValue);
    }
    return true;
  }
  // Else the view of the record due last, when it is not due yet: the record waits for its time.
  if (early_.empty()) return false;
  const double start = -early_.frontRank();
  const std::string overlayId = early_.pop();
  if (start <= elapsedTime_ + 1) {
    early_.clear();  // every one left is due by now
    return false;
  }
  letGo(overlayId);
  if (overlays_.contains(overlayId)) timed_.push(overlayId, start - 1);
  return true;
}

void OTVOverlayEngine::makeView(const OTVOverlay& overlay) {
  const std::string overlayId = *overlay.id;
  auto view = OTVOverlayViewFactory::createOverlayView(overlay, *container_);
  if (!view) {
    Log::line("OTVOverlayEngine: can't create view for that kind of overlay");
    overlays_.erase(overlayId);
    return;
  }
  if (allowance_ > 0) --allowance_;
  view->setDelegate(weak_from_this());
  overlaysContainerView_->addSubview(view);
  viewsById_.insert_or_assign(overlayId, view);
  if (isOverlaysHasBeenStarted_) view->start(elapsedTime_);
}

void OTVOverlayEngine::letGo(const std::string& overlayId) {
  const auto found = viewsById_.find(overlayId);
  if (found == viewsById_.end()) return;
  if (auto view = found->second.lock()) {
    if (view->superview() == overlaysContainerView_) view->removeFromSuperview();
  }
  viewsById_.erase(found);
  ended_.erase(overlayId);
  early_.erase(overlayId);
  stale_.erase(overlayId);
  if (allowance_ > 0) --allowance_;
}

}  // namespace otv
