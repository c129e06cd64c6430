// The poll's own handling of the overlay timeline: the start of a record with a start time, and
// the optional countdown with its label in the bottom band.

#include "Extensions/Font+Extensions.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollStyle.h"

namespace otv {

using platform::ui::Rect;

void OTVHeadToHeadPollOverlayView::timeChanged(double elapsed) {
  // Of the base schedule only the start time applies to a poll: it starts once, when the
  // timeline reaches it, and then leaves by its own rules.
  const OTVOverlay& record = overlay();
  if (record.enabled && record.streamON && record.goLiveAt && !isStartedByTimeline_ &&
      getState() == OTVOverlayState::unknown && record.start <= elapsed) {
    isStartedByTimeline_ = true;
    setState(OTVOverlayState::start);
  }

  const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot();
  if (!hotspot || !hotspot->poll) return;
  if (getState() != OTVOverlayState::idle) return;
  if (!hotspot->poll->isTimelimitEnabled()) return;
  if (isVoted()) return;
  if (timelimitStarted_ == -1.0) {
    timelimitStarted_ = elapsed;
    return;
  }
  timelimitLast_ = elapsed;
  if (timelimitLabel_) timelimitLabel_->setText(getTimelapsePhrase());
  if (getSecondsToEnd() <= 0) setState(OTVOverlayState::exit);
}

std::int64_t OTVHeadToHeadPollOverlayView::getSecondsToEnd() const {
  const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot();
  if (!hotspot || !hotspot->poll) return 0;
  const std::int64_t limit = hotspot->poll->timelimitSeconds;
  if (timelimitStarted_ == -1.0 || timelimitLast_ == -1.0) return limit;
  return limit - static_cast<std::int64_t>(timelimitLast_ - timelimitStarted_);
}

std::optional<std::string> OTVHeadToHeadPollOverlayView::getTimelapsePhrase() const {
  const std::int64_t seconds = getSecondsToEnd();
  const std::int64_t minutes = seconds / 60;
  const std::int64_t rest = seconds - 60 * minutes;
  return "Poll ends in " + std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void OTVHeadToHeadPollOverlayView::setupTimelimit(const OTVOverlayDataHotspotPoll& poll) {
  const double height = poll.isTimelimitEnabled() ? getPixelsForVerticalValueInPercentage(timelimitHeight) : 0;
  const Rect area = bounds();
  const double width = area.width() / 3.0;
  if (!timelimitLabel_) {
    timelimitLabel_ = std::make_shared<platform::ui::Label>();
    applyPollLabelStyle(*timelimitLabel_, minimumFontScaleFactor);
    timelimitLabel_->setTextShadowColor(std::nullopt);
    timelimitLabel_->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth);
    addSubview(timelimitLabel_);
  }
  // The middle third of a band at the very bottom of the view.
  timelimitLabel_->setFrame(Rect((area.width() - width) / 2, area.height() - height, width, height));
  timelimitLabel_->setText(getTimelapsePhrase());
  timelimitLabel_->setTextColor(poll.bodyAndButtonColor);
  timelimitLabel_->setFont(getFont(poll.bodyAndButtonFamily, maxFontSize));
  timelimitLabel_->setHidden(!poll.isTimelimitEnabled());
}

}  // namespace otv
