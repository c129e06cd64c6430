// The results of a poll option view: the percentage with its colours, and the animations that
// turn the vote choice into a result.

#include "Extensions/Color+Extensions.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollAnimation.h"

namespace otv {

using platform::ui::Color;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// The chosen side's title grows to this many times its height about its vertical centre.
constexpr double kChosenTitleScale = 1.3;

// `color`, or its five-stop gradient for `size` when `gradient` is set; none without a colour.
std::optional<Color> highlight(const std::optional<Color>& color, bool gradient, Size size) {
  if (!color || !gradient) return color;
  return get3ColorsGradient(size, *color);
}

}  // namespace

void OTVHeadToHeadPollOverlayOptionView::setVoteResult(std::int64_t result, bool mostRated) {
  voteResultLabel_->setText(std::to_string(result) + "%");
  const std::optional<Color> borderColor = poll_ ? poll_->buttonsBorderColor : std::nullopt;
  const bool borderGradient = poll_ && poll_->buttonsBorderGradientEnable;
  if (!mostRated) {
    // A side that is not (or no longer) the most rated shows the plain frame and white marks.
    borderView_->setBorderColor(Color::gray());
    voteResultLabel_->setTextColor(Color::white());
    voteCheckImageView_->setTintColor(Color::white());
    return;
  }
  borderView_->setBorderColor(highlight(borderColor, borderGradient, borderView_->bounds().size));
  voteResultLabel_->setTextColor(highlight(poll_ ? poll_->titleColor : std::nullopt,
                                           poll_ && poll_->titleGradientEnable, voteResultLabel_->bounds().size));
  // The gradient of the check mark is drawn for the mark's own image; without an image there is
  // nothing to size it by, and the plain colour serves.
  const std::optional<platform::ui::Image>& mark = voteCheckImageView_->image();
  voteCheckImageView_->setTintColor(mark ? highlight(borderColor, borderGradient, mark->size()) : borderColor);
}

void OTVHeadToHeadPollOverlayOptionView::showResultWithAnimation(bool choosed) {
  showResultTitleWithAnimation(choosed);
  showResultVoteButtonWithAnimation();
  if (choosed) showResultVoteCheckImageWithAnimation();
}

void OTVHeadToHeadPollOverlayOptionView::showResultTitleWithAnimation(bool choosed) {
  const Rect title = getTitleFrame(getTitleBackgroundFrame(getImageFrame()));
  const double scale = choosed ? kChosenTitleScale : 1.0;
  const Rect end(title.minX(), title.minY() + (title.height() - scale * title.height()) / 2, title.width(),
                 scale * title.height());
  animatePoll(openVoteChoicesAnimationDuration, [this, end] { titleLabel_->setFrame(end); });
}

void OTVHeadToHeadPollOverlayOptionView::showResultVoteButtonWithAnimation() {
  animatePoll(
      openVoteChoicesAnimationDuration,
      [this] {
        voteButton_->setAlpha(0.0);
        voteButtonLabel_->setAlpha(0.0);
      },
      [self = retained()] {
        if (self) self->showResultVoteResultLabelWithAnimation();
      });
}

void OTVHeadToHeadPollOverlayOptionView::showResultVoteResultLabelWithAnimation() {
  animatePoll(openVoteChoicesAnimationDuration, [this] { voteResultLabel_->setAlpha(1.0); });
}

void OTVHeadToHeadPollOverlayOptionView::showResultVoteCheckImageWithAnimation() {
  const Rect check = getVoteCheckFrame(getImageFrame());
  voteCheckImageView_->setFrame(Rect(check.midX(), check.midY(), 0, 0));
  animatePoll(openVoteChoicesAnimationDuration, [this, check] {
    voteCheckImageView_->setFrame(check);
    voteCheckImageView_->setAlpha(1.0);
  });
}

}  // namespace otv
