// The top of the head-to-head poll: the primary sponsor band, the close button, the main
// background panel and the title.

#include "Extensions/Color+Extensions.h"
#include "Extensions/Font+Extensions.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/UI/ImageNamed.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollStyle.h"

namespace otv {

using platform::ui::AutoresizingMask;
using platform::ui::Rect;

namespace {

// The URL of a sponsor image that is shown and has a valid address; none otherwise.
std::optional<platform::foundation::Url> sponsorImageUrl(bool shown, const std::optional<std::string>& address) {
  if (!shown || !address) return std::nullopt;
  return platform::foundation::Url::parse(*address);
}

}  // namespace

void OTVHeadToHeadPollOverlayView::setupPrimarySponsor(const OTVOverlayDataHotspotPoll& poll) {
  const Rect band(0, 0, bounds().width(), getPrimarySponsorHeight(poll));
  if (!primarySponsorImageView_) {
    primarySponsorImageView_ = std::make_shared<platform::ui::ImageView>();
    primarySponsorImageView_->setContentMode(platform::ui::ViewContentMode::scaleToFill);
    primarySponsorImageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    addSubview(primarySponsorImageView_);
  }
  primarySponsorImageView_->setFrame(band);
  platform::net::ImageLoader::shared().setImage(primarySponsorImageView_,
                                                sponsorImageUrl(poll.primarySponsorShow, poll.primarySponsorImageUrl));
  primarySponsorImageView_->setHidden(!poll.primarySponsorShow);
  if (!primarySponsorButton_) {
    primarySponsorButton_ = std::make_shared<platform::ui::Button>();
    primarySponsorButton_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    primarySponsorButton_->addTarget(this, &OTVHeadToHeadPollOverlayView::primarySponsorTapped);
    addSubview(primarySponsorButton_);
  }
  primarySponsorButton_->setFrame(band);
  primarySponsorButton_->setHidden(!poll.primarySponsorShow);
}

void OTVHeadToHeadPollOverlayView::setupCloseButton(const OTVOverlayDataHotspotPoll& poll) {
  const double width = getPixelsForHorizontalValueInPercentage(closeButtonSize.width);
  const double height = getPixelsForVerticalValueInPercentage(closeButtonSize.height);
  if (!closeButton_) {
    closeButton_ = std::make_shared<platform::ui::Button>();
    closeButton_->setImage(platform::ui::imageNamed("h2h_poll_close"));
    // The button is far wider than high: the round picture keeps its shape inside it.
    closeButton_->imageView()->setContentMode(platform::ui::ViewContentMode::scaleAspectFit);
    closeButton_->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin);
    closeButton_->addTarget(this, &OTVHeadToHeadPollOverlayView::closeButtonTapped);
    addSubview(closeButton_);
  }
  // Flush with the right edge, its bottom on the bottom of the top band.
  closeButton_->setFrame(Rect(bounds().width() - width, getPrimarySponsorHeight(poll) - height, width, height));
}

void OTVHeadToHeadPollOverlayView::setupMainBackground(const OTVOverlayDataHotspotPoll& poll) {
  const double extra = (poll.secondarySponsorShow ? getPixelsForVerticalValueInPercentage(secondarySponsorHeight) : 0) +
                       (poll.isTimelimitEnabled() ? getPixelsForVerticalValueInPercentage(timelimitHeight) : 0);
  const double body = getPixelsForVerticalValueInPercentage(
      state_ == OTVOverlayDataHotspotPollState::collapsed ? mainCollapsedHeight : mainExpandedHeight);
  if (!mainBackgroundView_) {
    mainBackgroundView_ = std::make_shared<platform::ui::View>();
    mainBackgroundView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    addSubview(mainBackgroundView_);
  }
  mainBackgroundView_->setFrame(Rect(0, getPrimarySponsorHeight(poll), bounds().width(), body + extra));
  // A gradient needs its colour: without one the panel has no background.
  if (poll.backgroundGradientEnable && poll.backgroundColor) {
    mainBackgroundView_->setBackgroundColor(
        get2ColorGradient(mainBackgroundView_->bounds().size, *poll.backgroundColor));
  } else {
    mainBackgroundView_->setBackgroundColor(poll.backgroundColor);
  }
}

void OTVHeadToHeadPollOverlayView::setupTitle(const OTVOverlayDataHotspotPoll& poll) {
  const double width = bounds().width();
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<platform::ui::Label>();
    applyPollLabelStyle(*titleLabel_, minimumFontScaleFactor);
    titleLabel_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    addSubview(titleLabel_);
  }
  titleLabel_->setFrame(Rect(0.1 * width, getPrimarySponsorHeight(poll), 0.8 * width,
                             getPixelsForVerticalValueInPercentage(titleHeight)));
  titleLabel_->setFont(getFont(poll.titleFamily, maxFontSize));
  titleLabel_->setText(poll.titleText);
  if (poll.titleGradientEnable && poll.titleColor) {
    titleLabel_->setTextColor(get3ColorsGradient(titleLabel_->bounds().size, *poll.titleColor));
  } else {
    titleLabel_->setTextColor(poll.titleColor);
  }
}

}  // namespace otv
