// The reveal of a poll option view: three chained stages of view animations, and the report
// that lets the poll view show its "OR" badge.

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollAnimation.h"

namespace otv {

using platform::ui::Rect;

void OTVHeadToHeadPollOverlayOptionView::showWithAnimation() { showImageWithAnimation(); }

void OTVHeadToHeadPollOverlayOptionView::showImageWithAnimation() {
  const Rect imageFrame = getImageFrame();
  // The left side comes in from beyond the view's left edge, the right side from one picture's
  // width to the right of the origin.
  const double side = isLeft() ? -1.0 : 1.0;
  imageView_->setFrame(Rect(side * imageFrame.width(), imageFrame.minY(), imageFrame.width(), imageFrame.height()));
  imageView_->setAlpha(0.0);
  animatePoll(
      openVoteChoicesAnimationDuration,
      [this, imageFrame] {
        imageView_->setFrame(imageFrame);
        imageView_->setAlpha(1.0);
      },
      [self = retained()] {
        if (self) self->showBorderWithAnimation();
      });
}

void OTVHeadToHeadPollOverlayOptionView::showBorderWithAnimation() {
  const Rect borderFrame = getBorderFrame(getImageFrame());
  borderView_->setFrame(Rect(borderFrame.minX(), borderFrame.minY(), borderFrame.width(), borderFrame.height() / 4));
  borderView_->setAlpha(0.05);
  animatePoll(
      openVoteChoicesAnimationDuration,
      [this, borderFrame] {
        borderView_->setFrame(borderFrame);
        borderView_->setAlpha(1.0);
      },
      [self = retained()] {
        if (!self) return;
        self->showTitleBackgroundWithAnimation();
        self->showTitleWithAnimation();
        self->showVoteButtonWithAnimation();
        if (auto listener = self->delegate()) listener->showOR(*self);
      });
}

void OTVHeadToHeadPollOverlayOptionView::showTitleBackgroundWithAnimation() {
  const Rect band = getTitleBackgroundFrame(getImageFrame());
  const double height = band.height() / 8;
  titleBackgroundView_->setFrame(Rect(band.minX(), band.minY() + band.height() - height, band.width(), height));
  titleBackgroundView_->setAlpha(0.05);
  animatePoll(openVoteChoicesAnimationDuration / 4, [this, band] {
    titleBackgroundView_->setFrame(band);
    titleBackgroundView_->setAlpha(1.0);
  });
}

void OTVHeadToHeadPollOverlayOptionView::showTitleWithAnimation() {
  const Rect title = getTitleFrame(getTitleBackgroundFrame(getImageFrame()));
  const double height = title.height() / 8;
  titleLabel_->setFrame(
      Rect(title.minX(), title.minY() + (title.height() - height) / 2, title.width() / 8, height));
  titleLabel_->setAlpha(0.05);
  animatePoll(openVoteChoicesAnimationDuration / 4, [this, title] {
    titleLabel_->setFrame(title);
    titleLabel_->setAlpha(1.0);
  });
}

void OTVHeadToHeadPollOverlayOptionView::showVoteButtonWithAnimation() {
  voteButton_->setAlpha(0.05);
  voteButtonLabel_->setAlpha(0.05);
  animatePoll(openVoteChoicesAnimationDuration, [this] {
    voteButton_->setAlpha(1.0);
    voteButtonLabel_->setAlpha(1.0);
  });
}

}  // namespace otv
