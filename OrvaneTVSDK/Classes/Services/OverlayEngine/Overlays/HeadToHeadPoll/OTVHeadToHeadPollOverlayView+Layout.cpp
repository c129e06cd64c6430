// Where the head-to-head poll stands: its own frame from the hotspot and its bands, the
// percentage conversions every section uses, and the frames of the main area's parts.

#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"

namespace otv {

using platform::runtime::Log;
using platform::ui::Rect;

void OTVHeadToHeadPollOverlayView::updateRect(const Rect& containerBounds) {
  containerBounds_ = containerBounds;
  if (!canUpdateRect()) {
    Log::line("OTVHeadToHeadPollOverlayView: updateRect, animating -> do nothing");
    isRectUpdatePending_ = true;
    return;
  }
  isRectUpdatePending_ = false;
  const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot();
  if (!hotspot || !hotspot->poll) return;
  const OTVOverlayDataHotspotPoll& poll = *hotspot->poll;
  // The height is the sum of the bands, not the hotspot's height.
  double heightPercent = getPrimarySponsorHeightInPercents(poll);
  heightPercent += state_ == OTVOverlayDataHotspotPollState::collapsed ? mainCollapsedHeight : mainExpandedHeight;
  if (poll.secondarySponsorShow) heightPercent += secondarySponsorHeight;
  if (poll.isTimelimitEnabled() && !isVoted()) heightPercent += timelimitHeight;
  const double x = getPixelsForHorizontalValueInPercentage(hotspot->position.x);
  const double y = getPixelsForVerticalValueInPercentage(hotspot->position.y);
  const double width = getPixelsForHorizontalValueInPercentage(hotspot->size.width);
  const double height = getPixelsForVerticalValueInPercentage(heightPercent);
  setFrame(Rect(x, y, width, height));
  using platform::foundation::logText;
  Log::line("OTVHeadToHeadPollOverlayView: updateRect, x=" + logText(x) + ", y=" + logText(y) +
            ", w=" + logText(width) + ", h=" + logText(height));
}

void OTVHeadToHeadPollOverlayView::callbackExecuteAndRemove() {
  OTVOverlayView::callbackExecuteAndRemove();
  // The vote button may have asked for the expanded frame while the enter animation ran; nothing
  // else would ask again. A view that has left stays hidden.
  if (!isRectUpdatePending_ || !canUpdateRect() || getState() == OTVOverlayState::unknown) return;
  updateRect(containerBounds_);
  if (!areSectionsStale_) return;
  if (const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot()) setup(*hotspot);
}

double OTVHeadToHeadPollOverlayView::getPixelsForHorizontalValueInPercentage(double percentage) const {
  return (containerBounds_.width() / 100) * percentage;
}

double OTVHeadToHeadPollOverlayView::getPixelsForVerticalValueInPercentage(double percentage) const {
  return (containerBounds_.height() / 100) * percentage;
}

double OTVHeadToHeadPollOverlayView::getPrimarySponsorHeightInPercents(const OTVOverlayDataHotspotPoll& poll) const {
  return poll.primarySponsorShow ? primarySponsorHeight : closeButtonSize.height;
}

double OTVHeadToHeadPollOverlayView::getPrimarySponsorHeight(const OTVOverlayDataHotspotPoll& poll) const {
  return getPixelsForVerticalValueInPercentage(getPrimarySponsorHeightInPercents(poll));
}

Rect OTVHeadToHeadPollOverlayView::getOption1Frame(double primarySponsorHeight, double titleHeight) const {
  const double mainHeight = getPixelsForVerticalValueInPercentage(
      state_ == OTVOverlayDataHotspotPollState::collapsed ? mainCollapsedHeight : mainExpandedHeight);
  return Rect(0, primarySponsorHeight + titleHeight, bounds().width() / 2, mainHeight - titleHeight);
}

Rect OTVHeadToHeadPollOverlayView::getOption2Frame(const Rect& option1Frame) const {
  return Rect(option1Frame.width(), option1Frame.minY(), option1Frame.width(), option1Frame.height());
}

Rect OTVHeadToHeadPollOverlayView::getOptionsOrBackgroundFrame(const Rect& optionRect) const {
  const double side = getPixelsForVerticalValueInPercentage(optionsOrHeight);
  return Rect((bounds().width() - side) / 2, optionRect.minY() + optionRect.height() / 4, side, side);
}

Rect OTVHeadToHeadPollOverlayView::getOptionsOrLabelFrame(const Rect& optionsOrBackgroundFrame) const {
  const double side = optionsOrBackgroundFrame.height() / 2;
  return Rect(optionsOrBackgroundFrame.minX() + side / 2, optionsOrBackgroundFrame.minY() + side / 2, side, side);
}

Rect OTVHeadToHeadPollOverlayView::getErrorMessageLabelFrame(const Rect& option1Frame) const {
  const double height = getPixelsForVerticalValueInPercentage(errorMessageHeight);
  return Rect(0, option1Frame.maxY() - height - height / 4, 2 * option1Frame.width(), height);
}

Rect OTVHeadToHeadPollOverlayView::getErrorReloadResultsButtonFrame(const Rect& option1Frame) const {
  const double height = getPixelsForVerticalValueInPercentage(errorMessageHeight);
  return Rect(option1Frame.width(), option1Frame.maxY() - height - height / 4, option1Frame.width(), height);
}

}  // namespace otv
