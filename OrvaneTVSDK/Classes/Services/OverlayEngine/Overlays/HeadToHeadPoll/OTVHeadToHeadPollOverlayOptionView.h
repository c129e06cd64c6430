#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPoll.h"
#include "Services/API/Entities/OTVOverlayDataHotspotPollEntry.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionViewDelegate.h"

namespace otv {

/// One side of a head-to-head poll: the entry's picture in a thin grey frame, its title on a dark
/// band along the bottom of the picture, and a "VOTE" button under the picture. After a vote a
/// result label takes the button's place and the chosen side shows a round check-mark badge.
///
/// Made by the poll view, which tells it which side it stands on and hands it the poll styling
/// and its entry (`setup`, again at every layout of the poll's main area). Every subview starts
/// at alpha 0: nothing shows before `showWithAnimation`. The layout is computed from the bounds
/// at construction and again for each subview an animation moves; in between the subviews follow
/// only their autoresizing masks (a wider view stretches the picture, title band, title, result
/// label and frame; the button, its text and the badge keep their size and stay centred).
///
/// Animations: each stage sets its start values at once, animates for a multiple of
/// `openVoteChoicesAnimationDuration` with the platform's default curve and no delay, and chains
/// the next stage from its completion, which runs also when the animation is cut short. A running
/// animation keeps the view alive until its completion has run. Stages and results call one
/// another through the virtual operations, so an override changes the chain from that point.
///
/// Ownership: create with std::make_shared. The view holds its subviews; it refers to its
/// delegate (the poll view) without owning it, and a gone delegate is simply not told.
///
/// Everything runs on the main thread.
class OTVHeadToHeadPollOverlayOptionView : public platform::ui::View {
 public:
  /// Point size asked for the title and the button text before they shrink to fit.
  static constexpr double maxFontSize = 60.0;
  /// How far the title, button text and result text may shrink.
  static constexpr double minimumFontScaleFactor = 0.01;
  /// Width of the grey frame; the inset of the picture inside it.
  static constexpr double borderThickness = 1.0;
  /// Share of the height inside the frame given to the picture.
  static constexpr double imageHeightPercentage = 0.75;
  /// Share of the picture's height given to the title band.
  static constexpr double titleBackgroundHeightPercentage = 0.25;
  /// Share of the title band's height given to the title.
  static constexpr double titleHeightPercentage = 0.6;
  /// Share of the view's width given to the vote button.
  static constexpr double voteButtonWidthPercentage = 0.8;
  /// Share of the room under the picture given to the vote button and to the result label.
  static constexpr double voteButtonHeightPercentage = 0.8;
  /// Seconds: the base duration of the reveal and of the result animations.
  static constexpr double openVoteChoicesAnimationDuration = 1.0;

  /// A view at `frame` (in the poll view's coordinates) for the poll's left side when `isLeft`,
  /// else for its right side, with its eight subviews laid out and transparent.
  OTVHeadToHeadPollOverlayOptionView(const platform::ui::Rect& frame, bool isLeft);

  // Subviews, made by the constructor and kept for the view's life.
  const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<platform::ui::View>& titleBackgroundView() const { return titleBackgroundView_; }
  const std::shared_ptr<platform::ui::Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<platform::ui::View>& borderView() const { return borderView_; }
  const std::shared_ptr<platform::ui::Button>& voteButton() const { return voteButton_; }
  const std::shared_ptr<platform::ui::Label>& voteButtonLabel() const { return voteButtonLabel_; }
  const std::shared_ptr<platform::ui::Label>& voteResultLabel() const { return voteResultLabel_; }
  const std::shared_ptr<platform::ui::ImageView>& voteCheckImageView() const { return voteCheckImageView_; }

  /// The styling of the latest `setup`; none before the first.
  const std::optional<OTVOverlayDataHotspotPoll>& poll() const { return poll_; }
  /// Whether the view shows the poll's left side (from the constructor).
  bool isLeft() const { return isLeft_; }
  std::shared_ptr<OTVHeadToHeadPollOverlayOptionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<OTVHeadToHeadPollOverlayOptionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  /// Applies the styling and the entry anew: the picture (requested from the image loader; none
  /// for an entry without a valid image address), the title as plain text, the fonts (the
  /// styling's body family at `maxFontSize`, through the font lookup), text colours and the vote
  /// button's fill, corners and border. Changes no frame and no alpha.
  virtual void setup(const OTVOverlayDataHotspotPoll& poll, const OTVOverlayDataHotspotPollEntry& entry);

  /// The vote button's action: reports the touch to the delegate; nothing else changes.
  virtual void voteTouched();

  // The reveal: the picture slides in from its side (D), the frame grows down from its top (D),
  // then the title band and title grow in (D/4) while the button fades in (D), and the delegate is
  // asked at that moment to show the "OR" badge. D = openVoteChoicesAnimationDuration.
  /// Starts the reveal from the beginning (also when it ran before).
  virtual void showWithAnimation();
  virtual void showImageWithAnimation();
  virtual void showBorderWithAnimation();
  virtual void showTitleBackgroundWithAnimation();
  virtual void showTitleWithAnimation();
  virtual void showVoteButtonWithAnimation();

  // Results.
  /// Sets at once the result text ("<result>%") and the colours: the most-rated side takes the
  /// styling's border colour (frame and check mark) and title colour (result text), each as a
  /// gradient when the styling asks for one; the other side has the grey frame, white text and a
  /// white check mark.
  virtual void setVoteResult(std::int64_t result, bool mostRated);
  /// The title grows (1.3 times its height on the chosen side) while the button fades out, then
  /// the result label fades in; the chosen side's badge grows from its centre as it fades in.
  virtual void showResultWithAnimation(bool choosed);
  virtual void showResultTitleWithAnimation(bool choosed);
  virtual void showResultVoteButtonWithAnimation();
  virtual void showResultVoteResultLabelWithAnimation();
  virtual void showResultVoteCheckImageWithAnimation();

  // Frames in the view's own coordinates, from the current bounds and the argument only.
  virtual platform::ui::Rect getImageFrame() const;
  virtual platform::ui::Rect getTitleBackgroundFrame(const platform::ui::Rect& imageFrame) const;
  virtual platform::ui::Rect getTitleFrame(const platform::ui::Rect& titleBackgroundFrame) const;
  virtual platform::ui::Rect getVoteButtonFrame(const platform::ui::Rect& imageFrame) const;
  virtual platform::ui::Rect getVoteButtonLabelFrame(const platform::ui::Rect& voteButtonFrame) const;
  virtual platform::ui::Rect getVoteResultFrame(const platform::ui::Rect& imageFrame) const;
  virtual platform::ui::Rect getBorderFrame(const platform::ui::Rect& imageFrame) const;
  virtual platform::ui::Rect getVoteCheckFrame(const platform::ui::Rect& imageFrame) const;

 private:
  void buildSubviews();
  /// This view, held, for completions that keep it alive until they have run.
  std::shared_ptr<OTVHeadToHeadPollOverlayOptionView> retained();

  std::shared_ptr<platform::ui::ImageView> imageView_;
  std::shared_ptr<platform::ui::View> titleBackgroundView_;
  std::shared_ptr<platform::ui::Label> titleLabel_;
  std::shared_ptr<platform::ui::View> borderView_;
  std::shared_ptr<platform::ui::Button> voteButton_;
  std::shared_ptr<platform::ui::Label> voteButtonLabel_;
  std::shared_ptr<platform::ui::Label> voteResultLabel_;
  std::shared_ptr<platform::ui::ImageView> voteCheckImageView_;
  std::optional<OTVOverlayDataHotspotPoll> poll_;
  bool isLeft_;
  std::weak_ptr<OTVHeadToHeadPollOverlayOptionViewDelegate> delegate_;
};

}  // namespace otv
