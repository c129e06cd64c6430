// The middle of the head-to-head poll: the "VOTE NOW" button while collapsed; the two option
// views, the "OR" badge and the hidden error line once expanded.

#include "Extensions/Color+Extensions.h"
#include "Extensions/Font+Extensions.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollStyle.h"

namespace otv {

using platform::ui::Color;
using platform::ui::Rect;

namespace {

// The vote button: percent of the container's width and height.
constexpr double kVoteButtonWidth = 15.0;
constexpr double kVoteButtonHeight = 6.0;

void setHiddenIfMade(const std::shared_ptr<platform::ui::View>& view, bool hidden) {
  if (view) view->setHidden(hidden);
}

}  // namespace

void OTVHeadToHeadPollOverlayView::setupMainArea(const OTVOverlayDataHotspotPoll& poll) {
  const double sponsorHeight = getPrimarySponsorHeight(poll);
  const double title = getPixelsForVerticalValueInPercentage(titleHeight);
  if (state_ == OTVOverlayDataHotspotPollState::collapsed) {
    layoutVoteButton(poll, sponsorHeight + title);
  } else {
    layoutOptions(poll, sponsorHeight, title);
  }
}

void OTVHeadToHeadPollOverlayView::layoutVoteButton(const OTVOverlayDataHotspotPoll& poll, double top) {
  setHiddenIfMade(voteButton_, false);
  setHiddenIfMade(voteLabel_, false);
  setHiddenIfMade(option1_, true);
  setHiddenIfMade(option2_, true);
  setHiddenIfMade(optionsOrBackground_, true);
  setHiddenIfMade(optionsOrLabel_, true);

  const double width = getPixelsForHorizontalValueInPercentage(kVoteButtonWidth);
  const double height = getPixelsForVerticalValueInPercentage(kVoteButtonHeight);
  const Rect buttonFrame(bounds().width() / 2 - width / 2, top, width, height);
  if (!voteButton_) {
    voteButton_ = std::make_shared<platform::ui::Button>();
    voteButton_->setAutoresizingMask(kPollFlexibleMargins);
    voteButton_->addTarget(this, &OTVHeadToHeadPollOverlayView::voteButtonTapped);
    addSubview(voteButton_);
  }
  voteButton_->setFrame(buttonFrame);
  applyPollButtonStyle(*voteButton_, poll);

  if (!voteLabel_) {
    voteLabel_ = std::make_shared<platform::ui::Label>();
    voteLabel_->setText("VOTE NOW");
    applyPollLabelStyle(*voteLabel_, minimumFontScaleFactor);
    voteLabel_->setAutoresizingMask(kPollFlexibleMargins);
    addSubview(voteLabel_);
  }
  voteLabel_->setFrame(pollButtonLabelFrame(buttonFrame));
  voteLabel_->setFont(getFont(poll.bodyAndButtonFamily, maxFontSize));
  voteLabel_->setTextColor(poll.bodyAndButtonColor);
}

void OTVHeadToHeadPollOverlayView::layoutOptions(const OTVOverlayDataHotspotPoll& poll, double sponsorHeight,
                                                 double titleHeight) {
  setHiddenIfMade(voteButton_, true);
  setHiddenIfMade(voteLabel_, true);
  setHiddenIfMade(option1_, false);
  setHiddenIfMade(option2_, false);
  setHiddenIfMade(optionsOrBackground_, false);
  setHiddenIfMade(optionsOrLabel_, false);

  const std::weak_ptr<OTVHeadToHeadPollOverlayOptionViewDelegate> self = retained();
  // A record missing one side still gets both options; the missing one shows an empty entry.
  const Rect frame1 = getOption1Frame(sponsorHeight, titleHeight);
  if (!option1_) {
    option1_ = std::make_shared<OTVHeadToHeadPollOverlayOptionView>(frame1, true);
    option1_->setDelegate(self);
    addSubview(option1_);
  }
  option1_->setup(poll, poll.leftentry.value_or(OTVOverlayDataHotspotPollEntry()));
  const Rect frame2 = getOption2Frame(frame1);
  if (!option2_) {
    option2_ = std::make_shared<OTVHeadToHeadPollOverlayOptionView>(frame2, false);
    option2_->setDelegate(self);
    addSubview(option2_);
  }
  option2_->setup(poll, poll.rightentry.value_or(OTVOverlayDataHotspotPollEntry()));

  if (!optionsOrBackground_) {
    optionsOrBackground_ = std::make_shared<platform::ui::View>();
    optionsOrBackground_->setBorderWidth(1.0);
    optionsOrBackground_->setBorderColor(Color::gray());
    optionsOrBackground_->setAlpha(0);
    addSubview(optionsOrBackground_);
  }
  const Rect badge = getOptionsOrBackgroundFrame(frame1);
  optionsOrBackground_->setFrame(badge);
  optionsOrBackground_->setCornerRadius(badge.width() / 2);
  // Without a poll background the badge has no fill of its own.
  optionsOrBackground_->setBackgroundColor(poll.backgroundColor ? changeBrightness(*poll.backgroundColor, -0.2)
                                                                : std::nullopt);

  if (!optionsOrLabel_) {
    optionsOrLabel_ = std::make_shared<platform::ui::Label>();
    optionsOrLabel_->setText("OR");
    applyPollLabelStyle(*optionsOrLabel_, minimumFontScaleFactor);
    optionsOrLabel_->setAlpha(0);
    addSubview(optionsOrLabel_);
  }
  const std::optional<platform::ui::Font> font = getFont(poll.bodyAndButtonFamily, maxFontSize);
  optionsOrLabel_->setFrame(getOptionsOrLabelFrame(badge));
  optionsOrLabel_->setTextColor(poll.bodyAndButtonColor);
  optionsOrLabel_->setFont(font);

  if (!errorMessageLabel_) {
    errorMessageLabel_ = std::make_shared<platform::ui::Label>(getErrorMessageLabelFrame(frame1));
    using platform::ui::TextRun;
    using platform::ui::UnderlineStyle;
    errorMessageLabel_->setAttributedText(platform::ui::AttributedText{{
        TextRun{"Oops... something went wrong. ", UnderlineStyle::none},
        TextRun{"Please reload results", UnderlineStyle::single},
        TextRun{".", UnderlineStyle::none},
    }});
    applyPollLabelStyle(*errorMessageLabel_, minimumFontScaleFactor);
    errorMessageLabel_->setHidden(true);
    addSubview(errorMessageLabel_);
  }
  errorMessageLabel_->setTextColor(poll.bodyAndButtonColor);
  errorMessageLabel_->setFont(font);

  if (!errorReloadResultsButton_) {
    errorReloadResultsButton_ =
        std::make_shared<platform::ui::Button>(getErrorReloadResultsButtonFrame(frame1));
    errorReloadResultsButton_->addTarget(this, &OTVHeadToHeadPollOverlayView::errorReloadResultsButtonTapped);
    errorReloadResultsButton_->setHidden(true);
    addSubview(errorReloadResultsButton_);
  }
}

}  // namespace otv
