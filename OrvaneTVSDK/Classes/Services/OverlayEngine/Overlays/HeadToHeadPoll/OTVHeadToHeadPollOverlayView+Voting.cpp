// What the viewer does with the head-to-head poll: the button actions, the vote and its answer,
// the error line, and the two animations of the "OR" badge.

#include "Platform/Foundation/Url.h"
#include "Platform/Runtime/Log.h"
#include "Services/API/OTVNetworkingService.h"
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
  // One vote per viewer: once one is sent, the options' buttons do nothing more.
  if (isVoted_) return;
  if (sendVote(option)) hideOR(option);
}

std::optional<std::pair<std::string, std::string>> OTVHeadToHeadPollOverlayView::voteIds(bool option1) const {
  const std::optional<OTVPoll>& poll = overlay().poll;
  if (!poll || !poll->id || !poll->choices) return std::nullopt;
  const std::size_t position = option1 ? 0 : 1;
  if (poll->choices->size() <= position) return std::nullopt;
  const std::optional<std::string>& choiceId = (*poll->choices)[position].id;
  if (!choiceId) return std::nullopt;
  return std::make_pair(*poll->id, *choiceId);
}

bool OTVHeadToHeadPollOverlayView::sendVote(OTVHeadToHeadPollOverlayOptionView& option) {
  isChoosedOption1_ = &option == option1_.get();
  const auto ids = voteIds(isChoosedOption1_);
  if (!ids) return false;
  if (!isVoted_) {
    isVoted_ = true;
    updateRect(containerBounds_);
    if (option1_) option1_->showResultWithAnimation(isChoosedOption1_);
    if (option2_) option2_->showResultWithAnimation(!isChoosedOption1_);
  }
  isRequestPending_ = true;
  // The request holds the view until it settles; a view taken away meanwhile changes nothing.
  const auto request = OTVNetworkingService().pollVote(ids->first, ids->second);
  request.then([self = retained()](const OTVPoll& poll) {
    if (!self) return;
    self->isRequestPending_ = false;
    self->isVoteReceived_ = true;
    if (!self->superview()) return;
    if (self->showResults(poll)) Log::line("successfully voted.");
  });
  request.catch_([self = retained()](const platform::runtime::Error& error) {
    Log::line(error.description());
    if (!self) return;
    self->isRequestPending_ = false;
    self->isVoteReceived_ = false;
    if (self->superview()) self->showError();
  });
  return true;
}

bool OTVHeadToHeadPollOverlayView::showResults(const OTVPoll& poll) {
  if (!poll.choices || poll.choices->size() != 2) {
    showError();
    return false;
  }
  hideError();
  const OTVHeadToHeadPollPercentages shares = percentages((*poll.choices)[0].totalVotes, (*poll.choices)[1].totalVotes);
  if (option1_) option1_->setVoteResult(shares.option1, shares.option1 > shares.option2);
  if (option2_) option2_->setVoteResult(shares.option2, shares.option2 > shares.option1);
  return true;
}

OTVHeadToHeadPollPercentages OTVHeadToHeadPollOverlayView::percentages(std::int64_t votes1, std::int64_t votes2) {
  // Whole numbers throughout, wide enough that no total overflows.
  const __int128 sum = static_cast<__int128>(votes1) + votes2;
  const __int128 share = sum > 0 ? (static_cast<__int128>(votes1) * 100) / sum : 0;
  const std::int64_t left = static_cast<std::int64_t>(std::clamp<__int128>(share, 0, 100));
  return {left, 100 - left};
}

void OTVHeadToHeadPollOverlayView::errorReloadResultsButtonTapped() {
  if (isRequestPending_ || !isVoted_) return;
  if (isVoteReceived_) {
    reloadResults();
    return;
  }
  const std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>& option = isChoosedOption1_ ? option1_ : option2_;
  if (option) sendVote(*option);
}

void OTVHeadToHeadPollOverlayView::reloadResults() {
  const std::optional<OTVPoll>& poll = overlay().poll;
  if (!poll || !poll->id) return;
  isRequestPending_ = true;
  const auto request = OTVNetworkingService().fetchPollDetails(*poll->id);
  request.then([self = retained()](const OTVPoll& poll) {
    if (!self) return;
    self->isRequestPending_ = false;
    if (self->superview()) self->showResults(poll);
  });
  request.catch_([self = retained()](const platform::runtime::Error& error) {
    Log::line(error.description());
    if (!self) return;
    self->isRequestPending_ = false;
    if (self->superview()) self->showError();
  });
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
