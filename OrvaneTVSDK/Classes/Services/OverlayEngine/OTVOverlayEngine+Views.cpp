// The overlay engine's building of views: which kept records have views, and the bounded number of
// views made and let go of in one turn of the main loop. Records live in OTVOverlayEngine.cpp.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "Platform/Runtime/Log.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"

namespace otv {

using platform::runtime::Log;

namespace {

// A whole overlays container's area, in the millionths the engine counts areas in.
constexpr std::uint64_t kScreenArea = 1'000'000;

// The length of [from, from + length] (a negative length spans back, as a view of negative size
// is drawn) within [0, 100]: the container clips its views.
double percentWithin(double from, double length) {
  const double low = std::max(0.0, std::min(from, from + length));
  const double high = std::min(100.0, std::max(from, from + length));
  return std::max(0.0, high - low);
}

// The area of the container a record's view covers, in millionths: its default hotspot's
// rectangle in percent, as far as it lies within the container. A rectangle that is not finite
// draws nothing, nor does a view without a default hotspot.
std::uint64_t areaOf(const OTVOverlay& overlay) {
  const OTVOverlayDataHotspot* hotspot = overlay.data ? overlay.data->defaultHotspot() : nullptr;
  if (!hotspot || !platform::ui::Rect(hotspot->position, hotspot->size).isFinite()) return 0;
  const double percentSquared = percentWithin(hotspot->position.x, hotspot->size.width) *
                                percentWithin(hotspot->position.y, hotspot->size.height);
  return static_cast<std::uint64_t>(std::llround(percentSquared * (kScreenArea / 10000)));
}

}  // namespace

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
    build(next->first, next->second);
  }
  if (allowance_ < kViewsPerTurn || recordsLeft_ < kRecordsPerTurn) requestTurn();
}

std::optional<std::pair<std::string, bool>> OTVOverlayEngine::nextToBuild() {
  if (!changed_.empty()) return std::pair(changed_.pop(), false);
  if (!timed_.empty() && timed_.frontRank() <= elapsedTime_) return std::pair(timed_.pop(), false);
  if (waiting_.empty()) return std::nullopt;
  // Waiting records are kept (removal or change takes them out of the queue) and due.
  const std::string& first = waiting_.front();
  const auto stored = overlays_.find(first);
  if (!makeRoom(stored != overlays_.end() ? areaOf(stored->second) : 0)) return std::nullopt;
  return std::pair(waiting_.pop(), true);
}

void OTVOverlayEngine::requestTurn() { turn_.schedule(); }

void OTVOverlayEngine::build(const std::string& overlayId, bool roomMade) {
  const auto stored = overlays_.find(overlayId);
  auto view = getOverlayView(overlayId);
  const bool stale = stale_.erase(overlayId) > 0;
  bool replaced = false;
  if (stored == overlays_.end() || (view && (stale || view->overlay() != stored->second))) {
    replaced = view || viewsById_.contains(overlayId);
    if (replaced) letGo(overlayId);
    view.reset();
  }
  if (stored == overlays_.end() || view) return;
  const OTVOverlay& overlay = stored->second;
  const std::uint64_t area = areaOf(overlay);
  if (!isDue(overlay)) {
    // Made early only into free room, which a due record may take back.
    if (waiting_.empty() && hasRoom(area)) {
      early_.push(overlayId, -overlay.start);
      makeView(overlay);
    } else {
      timed_.push(overlayId, overlay.start - 1);
    }
    return;
  }
  // Records due earlier that wait go first; a record given again keeps the room its view left.
  if (!roomMade && !replaced && !waiting_.empty()) {
    waiting_.push(overlayId);
    return;
  }
  if (!roomMade && !makeRoom(area)) {
    wait(overlayId);
    return;
  }
  makeView(overlay);
}

void OTVOverlayEngine::wait(const std::string& overlayId) {
  if (viewsById_.size() >= kMaxOverlays) {
    if (!hasWaited_) {
      Log::line("OTVOverlayEngine: overlays past " + std::to_string(kMaxOverlays) +
                " views for this channel wait for room");
      hasWaited_ = true;
    }
  } else if (!hasWaitedForArea_) {
    Log::line("OTVOverlayEngine: overlays past " + std::to_string(kMaxScreensOfOverlays) +
              " screens of views for this channel wait for room");
    hasWaitedForArea_ = true;
  }
  waiting_.push(overlayId);
}

bool OTVOverlayEngine::hasRoom(std::uint64_t area) const {
  return viewsById_.size() < kMaxOverlays && areaTaken_ + area <= kMaxScreensOfOverlays * kScreenArea;
}

bool OTVOverlayEngine::makeRoom(std::uint64_t area) {
  // Each view let go counts against the turn's allowance; what is left waits for the next turn.
  while (!hasRoom(area)) {
    if (allowance_ == 0) return false;
    if (!ended_.empty()) {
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
      continue;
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
  }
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
  const std::uint64_t area = areaOf(overlay);
  HeldView& held = viewsById_[overlayId];
  areaTaken_ = areaTaken_ - held.area + area;  // the id's earlier view, if any, counts no more
  held = HeldView{view, area};
  if (isOverlaysHasBeenStarted_) view->start(elapsedTime_);
}

void OTVOverlayEngine::letGo(const std::string& overlayId) {
  const auto found = viewsById_.find(overlayId);
  if (found == viewsById_.end()) return;
  if (auto view = found->second.view.lock()) {
    if (view->superview() == overlaysContainerView_) view->removeFromSuperview();
  }
  areaTaken_ -= found->second.area;
  viewsById_.erase(found);
  ended_.erase(overlayId);
  early_.erase(overlayId);
  stale_.erase(overlayId);
  if (allowance_ > 0) --allowance_;
}

}  // namespace otv
