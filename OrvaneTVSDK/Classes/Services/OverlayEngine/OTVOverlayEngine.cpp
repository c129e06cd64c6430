// The overlay engine's records and container: preparing a container, adding, updating and removing
// records, finding overlay views, and their layout. Building the views lives in
// OTVOverlayEngine+Views.cpp, the timeline and the reports in OTVOverlayEngine+Timeline.cpp.

#include "Services/OverlayEngine/OTVOverlayEngine.h"

#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/SlicedWork.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"

namespace otv {

namespace {

// Frees up to `most` of `records` (a map or a list), from the last; true while some are left.
template <typename Records>
bool releaseSome(const std::shared_ptr<Records>& records, std::size_t most) {
  for (std::size_t freed = 0; freed < most && !records->empty(); ++freed) records->erase(std::prev(records->end()));
  return !records->empty();
}

// Frees `records` `kRecordsPerTurn` a turn from the next turn on, whether the engine is still there or not.
template <typename Records>
void releaseOverTurns(std::shared_ptr<Records> records) {
  platform::runtime::SlicedWork::detached(OTVOverlayEngine::kRecordsPerTurn, [records = std::move(records)](
                                                                                 std::size_t most) {
    return releaseSome(records, most);
  });
}

}  // namespace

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
  hasWaited_ = false;
  hasWaitedForArea_ = false;
}

void OTVOverlayEngine::clearOverlaysContainer() {
  killOverlaysContainer();
  overlaysContainerView_.reset();
  container_.reset();
}

void OTVOverlayEngine::setOverlays(const OverlayMap& overlays) {
  releaseRecords(std::exchange(overlays_, {}));
  hasWaited_ = false;
  hasWaitedForArea_ = false;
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
  if (isArmed(*overlay.id)) {
    Log::line("OTVOverlayEngine: overlay is already added");
    return;
  }
  if (!container_ || !overlaysContainerView_) {
    Log::line("OTVOverlayEngine: container is not setup");
    return;
  }
  overlays_.insert_or_assign(*overlay.id, overlay);
  changed(*overlay.id);
}

void OTVOverlayEngine::updateOverlayView(const OTVOverlay& overlay) {
  if (!overlay.id) return;
  const std::string& overlayId = *overlay.id;
  if (!overlay.enabled || !overlay.streamON || !container_ || !overlaysContainerView_) {
    removeOverlayView(overlayId);
    addOverlayView(overlay);
    return;
  }
  overlays_.insert_or_assign(overlayId, overlay);
  // Changed or given again as it is, the record's view is made anew on its turn.
  if (viewsById_.contains(overlayId)) stale_.insert(overlayId);
  changed(overlayId);
}

void OTVOverlayEngine::removeOverlayView(const std::string& overlayId) {
  auto record = overlays_.extract(overlayId);
  const bool stored = !record.empty();
  if (stored) releaseRemoved(std::move(record));
  if (viewsById_.contains(overlayId)) {
    changed(overlayId);
  } else if (stored) {
    // No view to let go of: the record leaves its queue at once.
    disarm(overlayId);
  }
}

void OTVOverlayEngine::releaseRecords(std::map<std::string, OTVOverlay> records) {
  if (records.size() <= kRecordsPerTurn) return;
  // Tens of thousands of records are freed a bounded number a turn, after the engine if need be.
  auto held = std::make_shared<std::map<std::string, OTVOverlay>>(std::move(records));
  if (releaseSome(held, kRecordsPerTurn)) releaseOverTurns(std::move(held));
}

// One message may remove tens of thousands of records, each freed in pieces: they are freed from
// the next turn on, `kRecordsPerTurn` a turn.
void OTVOverlayEngine::releaseRemoved(std::map<std::string, OTVOverlay>::node_type record) {
  // Held only here, nothing is freeing them: a new batch.
  if (!removed_ || removed_.use_count() == 1) {
    removed_ = std::make_shared<RemovedRecords>();
    releaseOverTurns(removed_);
  }
  removed_->push_back(std::move(record));
}

std::shared_ptr<OTVOverlayView> OTVOverlayEngine::getOverlayView(const std::optional<std::string>& overlayId) const {
  if (!overlaysContainerView_ || !overlayId) return nullptr;
  const auto found = viewsById_.find(*overlayId);
  if (found == viewsById_.end()) return nullptr;
  auto view = found->second.view.lock();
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
  areaTaken_ = 0;
  disarmAll();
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
