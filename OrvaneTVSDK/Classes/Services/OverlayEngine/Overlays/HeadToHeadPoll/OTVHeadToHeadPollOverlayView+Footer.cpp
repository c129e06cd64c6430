// The bottom of the head-to-head poll: the translucent band behind the secondary sponsor and the
// countdown, and the secondary sponsor's picture with its tap area.

#include "Platform/Foundation/Url.h"
#include "Platform/Net/ImageLoader.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"

namespace otv {

using platform::ui::AutoresizingMask;
using platform::ui::Rect;

void OTVHeadToHeadPollOverlayView::setupBottomBackground(const OTVOverlayDataHotspotPoll& poll) {
  const double sponsor = poll.secondarySponsorShow ? getPixelsForVerticalValueInPercentage(secondarySponsorHeight) : 0;
  const double countdown = poll.isTimelimitEnabled() ? getPixelsForVerticalValueInPercentage(timelimitHeight) : 0;
  const double height = sponsor + countdown;
  if (!bottomBackgroundView_) {
    bottomBackgroundView_ = std::make_shared<platform::ui::View>();
    bottomBackgroundView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    bottomBackgroundView_->setBackgroundColor(platform::ui::Color::white(0.0, 0.15));
    addSubview(bottomBackgroundView_);
  }
  const Rect area = bounds();
  bottomBackgroundView_->setFrame(Rect(0, area.height() - height, area.width(), height));
  bottomBackgroundView_->setHidden(!poll.secondarySponsorShow && !poll.isTimelimitEnabled());
}

void OTVHeadToHeadPollOverlayView::setupSecondarySponsor(const OTVOverlayDataHotspotPoll& poll) {
  const double sponsor = poll.secondarySponsorShow ? getPixelsForVerticalValueInPercentage(secondarySponsorHeight) : 0;
  const double countdown = poll.isTimelimitEnabled() ? getPixelsForVerticalValueInPercentage(timelimitHeight) : 0;
  const Rect area = bounds();
  const Rect band(0, area.height() - (sponsor + countdown), area.width(), sponsor);

  std::optional<platform::foundation::Url> imageUrl;
  if (poll.secondarySponsorShow && poll.secondarySponsorImageUrl) {
    imageUrl = platform::foundation::Url::parse(*poll.secondarySponsorImageUrl);
  }
  if (!secondarySponsorImageView_) {
    secondarySponsorImageView_ = std::make_shared<platform::ui::ImageView>();
    secondarySponsorImageView_->setContentMode(platform::ui::ViewContentMode::scaleAspectFit);
    secondarySponsorImageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    addSubview(secondarySponsorImageView_);
  }
  secondarySponsorImageView_->setFrame(band);
  platform::net::ImageLoader::shared().setImage(secondarySponsorImageView_, imageUrl);
  secondarySponsorImageView_->setHidden(!poll.secondarySponsorShow);

  if (!secondarySponsorButton_) {
    secondarySponsorButton_ = std::make_shared<platform::ui::Button>();
    secondarySponsorButton_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
    secondarySponsorButton_->addTarget(this, &OTVHeadToHeadPollOverlayView::secondarySponsorTapped);
    addSubview(secondarySponsorButton_);
  }
  // Never hidden: without a sponsor the tap area has no height.
  secondarySponsorButton_->setFrame(band);
}

}  // namespace otv
