#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPollState.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionView.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionViewDelegate.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollVote.h"

namespace otv {

/// The view of a head-to-head poll overlay: a two-choice poll drawn over the video.
///
/// From top to bottom: a top band (the primary sponsor's picture when shown, else a strip as high
/// as the close button) with the close button at its right end; the main area on a background
/// panel, with the poll's title and, below it, a "VOTE NOW" button (collapsed) or the two option
/// views with an "OR" badge between them and a hidden error line (expanded); the secondary
/// sponsor band when shown; and the countdown band while the poll has a time limit and no vote
/// was sent. Every size is a percentage of the overlays container's bounds (a horizontal
/// percentage of its width, a vertical one of its height); the poll's height is the sum of its
/// bands, so it grows when it expands and shrinks by the countdown band once a vote was sent.
///
/// Life cycle: the base view's, with its own `state` beside it (collapsed until the vote button
/// expands it). The view's sections are built when it starts and again when it expands; each
/// builder makes its subviews once and applies frames, content and colours on every run. A
/// record with a start time starts when the overlay timeline reaches it; the record's duration
/// and repeat settings do not apply. The view leaves when its time limit runs out, through its
/// close button, or through a click behaviour that exits.
///
/// Voting: the view's OTVHeadToHeadPollVote keeps the vote and sends its requests (one vote per
/// view). A vote reveals the results on both options at once; the answer's totals become whole
/// percentages on both options. A failed request, or an answer without exactly two choices, shows
/// the error line, whose reload button sends the vote again when it failed, or re-reads the poll
/// when it reached the server. A pending request keeps the view alive until it settles; a view
/// that has left its container by then changes nothing.
///
/// A frame asked for while the enter or exit animation runs (the vote button's) is placed as soon
/// as the view rests again.
///
/// Sponsor taps hand the sponsor's link (http and https only) to the delegate, which opens it.
///
/// Ownership: create with std::make_shared. The view holds its subviews and its option views;
/// the option views refer back to it without owning it.
///
/// Everything runs on the main thread.
class OTVHeadToHeadPollOverlayView : public OTVOverlayView, public OTVHeadToHeadPollOverlayOptionViewDelegate {
 public:
  /// Point size of the poll's texts before they shrink to fit their width.
  static constexpr double maxFontSize = 60.0;
  /// How far those texts may shrink.
  static constexpr double minimumFontScaleFactor = 0.05;
  // Sizes in percent of the container: heights of its height, widths of its width.
  static constexpr double primarySponsorHeight = 12.5;
  static constexpr platform::ui::Size closeButtonSize{9.921, 4.305};
  static constexpr double titleHeight = 8.33;
  static constexpr double mainCollapsedHeight = 16.66;
  static constexpr double mainExpandedHeight = 30.5;
  static constexpr double secondarySponsorHeight = 4.2;
  static constexpr double timelimitHeight = 3.5;
  static constexpr double optionsOrHeight = 5.0;
  static constexpr double errorMessageHeight = 4.0;
  /// Seconds the "OR" badge takes to come in or go.
  static constexpr double openVoteChoicesAnimationDuration = 1.0;

  /// A hidden poll view in `unknown` with no sections; the sections come at its start.
  OTVHeadToHeadPollOverlayView(const OTVOverlay& overlay, const OTVContainer& container);
  ~OTVHeadToHeadPollOverlayView() override;

  // State.
  /// The overlays container's bounds as last given to `updateRect`; zero before.
  const platform::ui::Rect& containerBounds() const { return containerBounds_; }
  OTVOverlayDataHotspotPollState state() const { return state_; }
  /// Timeline seconds of the tick that started the countdown; -1 before it started.
  double timelimitStarted() const { return timelimitStarted_; }
  /// Timeline seconds of the latest counting tick; -1 before the first after the start.
  double timelimitLast() const { return timelimitLast_; }
  /// A vote was sent.
  bool isVoted() const { return vote_.isVoted(); }
  /// The viewer's side is the left option (true until a side is taken).
  bool isChoosedOption1() const { return vote_.isChoosedOption1(); }

  // Subviews (none before their section is built).
  const std::shared_ptr<platform::ui::ImageView>& primarySponsorImageView() const { return primarySponsorImageView_; }
  const std::shared_ptr<platform::ui::Button>& primarySponsorButton() const { return primarySponsorButton_; }
  const std::shared_ptr<platform::ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<platform::ui::View>& mainBackgroundView() const { return mainBackgroundView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::Button>& voteButton() const { return voteButton_; }
  const std::shared_ptr<platform::ui::Label>& voteLabel() const { return voteLabel_; }
  const std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>& option1() const { return option1_; }
  const std::shared_ptr<OTVHeadToHeadPollOverlayOptionView>& option2() const { return option2_; }
  const std::shared_ptr<platform::ui::View>& optionsOrBackground() const { return optionsOrBackground_; }
  const std::shared_ptr<platform::ui::Label>& optionsOrLabel() const { return optionsOrLabel_; }
  const std::shared_ptr<platform::ui::Label>& errorMessageLabel() const { return errorMessageLabel_; }
  const std::shared_ptr<platform::ui::Button>& errorReloadResultsButton() const { return errorReloadResultsButton_; }
  const std::shared_ptr<platform::ui::View>& bottomBackgroundView() const { return bottomBackgroundView_; }
  const std::shared_ptr<platform::ui::ImageView>& secondarySponsorImageView() const {
    return secondarySponsorImageView_;
  }
  const std::shared_ptr<platform::ui::Button>& secondarySponsorButton() const { return secondarySponsorButton_; }
  const std::shared_ptr<platform::ui::Label>& timelimitLabel() const { return timelimitLabel_; }

  // Overrides of the base view.
  using OTVOverlayView::setup;
  /// The base set-up, then, when the hotspot carries poll styling, the view's look and its eight
  /// sections in stacking order; without styling one console line and nothing more.
  void setup(const OTVOverlayDataHotspot& defaultHotspot) override;
  /// Starts a record with a start time once the timeline reaches it, then runs the countdown:
  /// while the view rests in `idle` with an enabled time limit and no vote, the first tick starts
  /// it, each later one shows the time left, and the view exits when none is left.
  void timeChanged(double elapsed) override;
  /// Stores `containerBounds`, then (unless an animation runs, or without poll styling) places
  /// the view at the hotspot's position and width with the height of its bands.
  void updateRect(const platform::ui::Rect& containerBounds) override;
  /// Runs the oldest completion action; once the view rests again, places a frame that was
  /// refused while it animated, and the sections built meanwhile.
  void callbackExecuteAndRemove() override;

  // The option views' reports.
  /// A vote for `option`; the badge goes when one is sent.
  void optionDidVote(OTVHeadToHeadPollOverlayOptionView& option) override;
  /// Zooms the "OR" badge in from a quarter of its size.
  void showOR(OTVHeadToHeadPollOverlayOptionView& option) override;

  // The section builders, each taking the hotspot's poll styling.
  virtual void setupPrimarySponsor(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupCloseButton(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupMainBackground(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupTitle(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupMainArea(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupBottomBackground(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupSecondarySponsor(const OTVOverlayDataHotspotPoll& poll);
  virtual void setupTimelimit(const OTVOverlayDataHotspotPoll& poll);

  // Button actions.
  virtual void primarySponsorTapped();
  virtual void secondarySponsorTapped();
  /// Asks for `exit`.
  virtual void closeButtonTapped();
  /// Expands a collapsed poll: taller frame, sections rebuilt, both options revealed.
  virtual void voteButtonTapped();
  /// Sends the vote again when it failed, or re-reads the poll when it reached the server.
  virtual void errorReloadResultsButtonTapped();

  // Geometry.
  /// `percentage` of the stored container width, in points.
  virtual double getPixelsForHorizontalValueInPercentage(double percentage) const;
  /// `percentage` of the stored container height, in points.
  virtual double getPixelsForVerticalValueInPercentage(double percentage) const;
  /// The top band's height in percent: the sponsor band when shown, else the close button's.
  virtual double getPrimarySponsorHeightInPercents(const OTVOverlayDataHotspotPoll& poll) const;
  virtual double getPrimarySponsorHeight(const OTVOverlayDataHotspotPoll& poll) const;
  virtual platform::ui::Rect getOption1Frame(double primarySponsorHeight, double titleHeight) const;
  virtual platform::ui::Rect getOption2Frame(const platform::ui::Rect& option1Frame) const;
  virtual platform::ui::Rect getOptionsOrBackgroundFrame(const platform::ui::Rect& optionRect) const;
  virtual platform::ui::Rect getOptionsOrLabelFrame(const platform::ui::Rect& optionsOrBackgroundFrame) const;
  virtual platform::ui::Rect getErrorMessageLabelFrame(const platform::ui::Rect& option1Frame) const;
  virtual platform::ui::Rect getErrorReloadResultsButtonFrame(const platform::ui::Rect& option1Frame) const;

  // The countdown.
  /// Whole seconds left (not clamped); the whole limit before the countdown ticked; 0 without
  /// poll styling.
  virtual std::int64_t getSecondsToEnd() const;
  /// "Poll ends in <minutes>:<seconds, two digits>".
  virtual std::optional<std::string> getTimelapsePhrase() const;

  // Voting.
  virtual void showError();
  virtual void hideError();
  /// Takes `option`'s side and, when the overlay's poll has ids for it, sends the vote, reveals
  /// the results and gives true; false, sending nothing, when an id is missing or a vote was
  /// already sent.
  virtual bool sendVote(OTVHeadToHeadPollOverlayOptionView& option);

 private:
  /// This view, held, for requests that keep it alive until they settle.
  std::shared_ptr<OTVHeadToHeadPollOverlayView> retained();
  /// The badge goes and the chosen option widens to three quarters of the width.
  void hideOR(OTVHeadToHeadPollOverlayOptionView& option);
  void layoutVoteButton(const OTVOverlayDataHotspotPoll& poll, double top);
  void layoutOptions(const OTVOverlayDataHotspotPoll& poll, double sponsorHeight, double titleHeight);
  /// A handler that shows a settled request's answer on this view, unless the view has left its
  /// container by then; it holds the view until it has run.
  OTVHeadToHeadPollVote::AnswerHandler answerHandler();
  /// The percentages on both options, or the error line.
  void showAnswer(const OTVHeadToHeadPollVote::Answer& answer);

  platform::ui::Rect containerBounds_;
  OTVOverlayDataHotspotPollState state_ = OTVOverlayDataHotspotPollState::collapsed;
  double timelimitStarted_ = -1.0;
  double timelimitLast_ = -1.0;
  OTVHeadToHeadPollVote vote_;
  // A frame was refused while the view animated; it is placed once the view rests.
  bool isRectUpdatePending_ = false;
  // The sections were built while a frame was pending; they are built again after it.
  bool areSectionsStale_ = false;
  // A record with a start time has been started by the timeline (it starts only once).
  bool isStartedByTimeline_ = false;

  std::shared_ptr<platform::ui::ImageView> primarySponsorImageView_;
  std::shared_ptr<platform::ui::Button> primarySponsorButton_;
  std::shared_ptr<platform::ui::Button> closeButton_;
  std::shared_ptr<platform::ui::View> mainBackgroundView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::Button> voteButton_;
  std::shared_ptr<platform::ui::Label> voteLabel_;
  std::shared_ptr<OTVHeadToHeadPollOverlayOptionView> option1_;
  std::shared_ptr<OTVHeadToHeadPollOverlayOptionView> option2_;
  std::shared_ptr<platform::ui::View> optionsOrBackground_;
  std::shared_ptr<platform::ui::Label> optionsOrLabel_;
  std::shared_ptr<platform::ui::Label> errorMessageLabel_;
  std::shared_ptr<platform::ui::Button> errorReloadResultsButton_;
  std::shared_ptr<platform::ui::View> bottomBackgroundView_;
  std::shared_ptr<platform::ui::ImageView> secondarySponsorImageView_;
  std::shared_ptr<platform::ui::Button> secondarySponsorButton_;
  std::shared_ptr<platform::ui::Label> timelimitLabel_;
};

}  // namespace otv
