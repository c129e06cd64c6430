// The head-to-head poll view itself: construction and the set-up that styles the view and runs
// its section builders. Layout, countdown, sections and voting live in the
// OTVHeadToHeadPollOverlayView+*.cpp files.

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"

#include "Platform/Runtime/Log.h"

namespace otv {

OTVHeadToHeadPollOverlayView::OTVHeadToHeadPollOverlayView(const OTVOverlay& overlay, const OTVContainer& container)
    : OTVOverlayView(overlay, container), vote_(overlay.poll ? std::optional<OTVPoll>(*overlay.poll) : std::nullopt) {}

OTVHeadToHeadPollOverlayView::~OTVHeadToHeadPollOverlayView() = default;

std::shared_ptr<OTVHeadToHeadPollOverlayView> OTVHeadToHeadPollOverlayView::retained() {
  return std::static_pointer_cast<OTVHeadToHeadPollOverlayView>(weak_from_this().lock());
}

void OTVHeadToHeadPollOverlayView::setup(const OTVOverlayDataHotspot& defaultHotspot) {
  OTVOverlayView::setup(defaultHotspot);
  if (!defaultHotspot.poll) {
    platform::runtime::Log::line("OTVHeadToHeadPollOverlayView: Can't find poll info");
    return;
  }
  const OTVOverlayDataHotspotPoll& poll = *defaultHotspot.poll;
  setClipsToBounds(true);
  setCornerRadius(2.0);
  setShadowColor(platform::ui::Color::black());
  setShadowOffset(platform::ui::Size{0, -3.0});
  setupPrimarySponsor(poll);
  setupCloseButton(poll);
  setupMainBackground(poll);
  setupTitle(poll);
  setupMainArea(poll);
  setupBottomBackground(poll);
  setupSecondarySponsor(poll);
  setupTimelimit(poll);
  // Sections placed in a frame that is still to change are placed again once it has changed.
  areSectionsStale_ = isRectUpdatePending_;
}

}  // namespace otv
