// What the viewer does with the head-to-head poll: the button actions, the vote and its answer,
// the error line, and the two animations of the "OR" badge.

#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Log.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollAnimation.h"

namespace otv {

using platform::runtime::Log;
using platform::ui::Rect;

namespace {

// Hands the sponsor link `link` of the view's poll styling to its delegate. Only web addresses
// are handed on: the link is opened by the system.
void openSponsorLink(OTVHeadToHeadPollOverlayView& view,
                     std::optional<std::string> OTVOverlayDataHotspotPoll::*link) {
  const std::optional<OTVOverlayDataHotspot> hotspot = view.getDefaultHotspot();
  if (!hotspot || !hotspot->poll) return;
  const std::optional<std::string>& address = (*hotspot->poll).*link;
  if (!address) return;
  const std::optional<platform::foundation::Url> url = platform::foundation::Url::parse(*address);
  if (!url) return;
  if (!url->hasHttpScheme()) {
    Log::line("OTVHeadToHeadPollOverlayView: sponsor link is not a web address");
    return;
  }
  if (auto listener = view.delegate()) listener->requiredToOpenUrl(view, view.overlay(), *url);
}

// `frame` shrunk to a square of `side` about its centre.
Rect centredSquare(const Rect& frame, double side) {
  return Rect(frame.minX() + (frame.width() - side) / 2, frame.minY() + (frame.height() - side) / 2, side, side);
}

}  // namespace

void OTVHeadToHeadPollOverlayView::primarySponsorTapped() {
  openSponsorLink(*this, &OTVOverlayDataHotspotPoll::primarySponsorUrl);
}

void OTVHeadToHeadPollOverlayView::secondarySponsorTapped() {
  openSponsorLink(*this, &OTVOverlayDataHotspotPoll::secondarySponsorUrl);
}

void OTVHeadToHeadPollOverlayView::closeButtonTapped() { setState(OTVOverlayState::exit); }

void OTVHeadToHeadPollOverlayView::voteButtonTapped() {
  if (state_ == OTVOverlayDataHotspotPollState::expanded) return;
  state_ = OTVOverlayDataHotspotPollState::expanded;
  updateRect(containerBounds_);
  const std::optional<OTVOverlayDataHotspot> hotspot = getDefaultHotspot();
  if (!hotspot) return;
  setup(*hotspot);
  if (option1_) option1_->showWithAnimation();
  if (option2_) option2_->showWithAnimation();
}

void OTVHeadToHeadPollOverlayView::optionDidVote(OTVHeadToHeadPollOverlayOptionView& option) {
  if (sendVote(option)) hideOR(option);
}

bool OTVHeadToHeadPollOverlayView::sendVote(OTVHeadToHeadPollOverlayOptionView& option) {
  if (!vote_.send(&option == option1_.get(), answerHandler())) return false;
  // The view drops its countdown band, and both options show their results until the answer
  // gives the percentages.
  updateRect(containerBounds_);
  const bool chosenFirst = vote_.isChoosedOption1();
  if (option1_) option1_->showResultWithAnimation(chosenFirst);
  if (option2_) option2_->showResultWithAnimation(!chosenFirst);
  return true;
}

void OTVHeadToHeadPollOverlayView::errorReloadResultsButtonTapped() { vote_.reload(answerHandler()); }

OTVHeadToHeadPollVote::AnswerHandler OTVHeadToHeadPollOverlayView::answerHandler() {
  return [self = retained()](const OTVHeadToHeadPollVote::Answer& answer) {
    if (self && self->superview()) self->showAnswer(answer);
  };
}

void OTVHeadToHeadPollOverlayView::showAnswer(const OTVHeadToHeadPollVote::Answer& answer) {
  if (!answer.percentages) {
    showError();
    return;
  }
  hideError();
  const OTVHeadToHeadPollPercentages& shares = *answer.percentages;
  if (option1_) option1_->setVoteResult(shares.option1, shares.option1 > shares.option2);
  if (option2_) option2_->setVoteResult(shares.option2, shares.option2 > shares.option1);
  if (answer.isVote) Log::line("successfully voted.");
}

void OTVHeadToHeadPollOverlayView::showError() {
  if (errorMessageLabel_) errorMessageLabel_->setHidden(false);
  if (errorReloadResultsButton_) errorReloadResultsButton_->setHidden(false);
}

void OTVHeadToHeadPollOverlayView::hideError() {
  if (errorMessageLabel_) errorMessageLabel_->setHidden(true);
  if (errorReloadResultsButton_) errorReloadResultsButton_->setHidden(true);
}

void OTVHeadToHeadPollOverlayView::showOR(OTVHeadToHeadPollOverlayOptionView&) {
  if (!optionsOrBackground_ || !optionsOrLabel_) return;
  // Model frames are the end frames of running animations, so a second call ends where the first does.
  const Rect badge = optionsOrBackground_->frame();
  const Rect label = optionsOrLabel_->frame();
  optionsOrBackground_->setFrame(centredSquare(badge, badge.width() / 4));
  optionsOrBackground_->setAlpha(0.1);
  optionsOrLabel_->setFrame(centredSquare(label, label.width() / 4));
  optionsOrLabel_->setAlpha(0.1);
  animatePoll(openVoteChoicesAnimationDuration, [this, badge, label] {
    optionsOrBackground_->setFrame(badge);
    optionsOrBackground_->setAlpha(1.0);
    optionsOrLabel_->setFrame(label);
    optionsOrLabel_->setAlpha(1.0);
  });
}

void OTVHeadToHeadPollOverlayView::hideOR(OTVHeadToHeadPollOverlayOptionView& option) {
  const bool chosenFirst = &option == option1_.get();
  const double share1 = chosenFirst ? 1.5 : 0.5;
  const double share2 = chosenFirst ? 0.5 : 1.5;
  animatePoll(openVoteChoicesAnimationDuration, [this, share1, share2] {
    if (optionsOrBackground_) {
      const Rect badge = optionsOrBackground_->frame();
      optionsOrBackground_->setFrame(Rect(badge.midX(), badge.midY(), 0, 0));
      optionsOrBackground_->setAlpha(0);
    }
    if (optionsOrLabel_) {
      const Rect label = optionsOrLabel_->frame();
      optionsOrLabel_->setFrame(Rect(label.midX(), label.midY(), 0, 0));
      optionsOrLabel_->setAlpha(0);
    }
    if (!option1_) return;
    const Rect frame1 = option1_->frame();
    option1_->setFrame(Rect(0, frame1.minY(), frame1.width() * share1, frame1.height()));
    if (option2_) {
      const Rect frame2 = option2_->frame();
      option2_->setFrame(Rect(frame1.width() * share1, frame2.minY(), frame2.width() * share2, frame2.height()));
    }
  });
}

}  // namespace otv
