// One side of the head-to-head poll: its subviews, the set-up from the poll styling and the
// entry, and the frame operations. The reveal and the results live in the two
// OTVHeadToHeadPollOverlayOptionView+*.cpp files.

#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayOptionView.h"

#include <algorithm>

#include "Extensions/Font+Extensions.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/UI/ImageNamed.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/PollStyle.h"

namespace otv {

using platform::ui::AutoresizingMask;
using platform::ui::Color;
using platform::ui::Rect;

namespace {

// The badge's side is this share of the picture's smaller side.
constexpr double kVoteCheckShare = 0.5;

}  // namespace

OTVHeadToHeadPollOverlayOptionView::OTVHeadToHeadPollOverlayOptionView(const Rect& frame, bool isLeft)
    : View(frame), isLeft_(isLeft) {
  buildSubviews();
}

std::shared_ptr<OTVHeadToHeadPollOverlayOptionView> OTVHeadToHeadPollOverlayOptionView::retained() {
  return std::static_pointer_cast<OTVHeadToHeadPollOverlayOptionView>(weak_from_this().lock());
}

void OTVHeadToHeadPollOverlayOptionView::buildSubviews() {
  const Rect imageFrame = getImageFrame();

  imageView_ = std::make_shared<platform::ui::ImageView>(imageFrame);
  imageView_->setContentMode(platform::ui::ViewContentMode::scaleToFill);
  imageView_->setBackgroundColor(Color::black());
  imageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  imageView_->setAlpha(0);
  addSubview(imageView_);

  titleBackgroundView_ = std::make_shared<View>(getTitleBackgroundFrame(imageFrame));
  titleBackgroundView_->setBackgroundColor(Color::white(0.0, 0.5));
  titleBackgroundView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  titleBackgroundView_->setAlpha(0);
  addSubview(titleBackgroundView_);

  titleLabel_ = std::make_shared<platform::ui::Label>(getTitleFrame(titleBackgroundView_->frame()));
  applyPollLabelStyle(*titleLabel_, minimumFontScaleFactor);
  titleLabel_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  titleLabel_->setAlpha(0);
  addSubview(titleLabel_);

  const Rect voteButtonFrame = getVoteButtonFrame(imageFrame);
  voteButton_ = std::make_shared<platform::ui::Button>(voteButtonFrame);
  voteButton_->addTarget(this, &OTVHeadToHeadPollOverlayOptionView::voteTouched);
  voteButton_->setAutoresizingMask(kPollFlexibleMargins);
  voteButton_->setAlpha(0);
  addSubview(voteButton_);

  voteButtonLabel_ = std::make_shared<platform::ui::Label>();
  voteButtonLabel_->setFrame(getVoteButtonLabelFrame(voteButtonFrame));
  voteButtonLabel_->setText("VOTE");
  applyPollLabelStyle(*voteButtonLabel_, minimumFontScaleFactor);
  voteButtonLabel_->setAutoresizingMask(kPollFlexibleMargins);
  voteButtonLabel_->setAlpha(0);
  addSubview(voteButtonLabel_);

  voteResultLabel_ = std::make_shared<platform::ui::Label>(getVoteResultFrame(imageFrame));
  applyPollLabelStyle(*voteResultLabel_, minimumFontScaleFactor);
  voteResultLabel_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  voteResultLabel_->setAlpha(0);
  addSubview(voteResultLabel_);

  const Rect checkFrame = getVoteCheckFrame(imageFrame);
  voteCheckImageView_ = std::make_shared<platform::ui::ImageView>(checkFrame);
  voteCheckImageView_->setImage(platform::ui::imageNamed("h2h_poll_selected_check_template"));
  voteCheckImageView_->setContentMode(platform::ui::ViewContentMode::scaleAspectFit);
  voteCheckImageView_->setTintColor(Color::white());
  voteCheckImageView_->setBackgroundColor(Color(39.0 / 255.0, 45.0 / 255.0, 54.0 / 255.0, 0.3));
  voteCheckImageView_->setCornerRadius(checkFrame.width() / 2);
  voteCheckImageView_->setAutoresizingMask(kPollFlexibleMargins);
  voteCheckImageView_->setAlpha(0);
  addSubview(voteCheckImageView_);

  borderView_ = std::make_shared<View>(getBorderFrame(imageFrame));
  borderView_->setBorderWidth(borderThickness);
  borderView_->setBorderColor(Color::gray());
  borderView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  borderView_->setAlpha(0);
  addSubview(borderView_);
}

void OTVHeadToHeadPollOverlayOptionView::setup(const OTVOverlayDataHotspotPoll& poll,
                                               const OTVOverlayDataHotspotPollEntry& entry) {
  poll_ = poll;

  std::optional<platform::foundation::Url> imageUrl;
  if (entry.imageUrl) imageUrl = platform::foundation::Url::parse(*entry.imageUrl);
  platform::net::ImageLoader::shared().setImage(imageView_, imageUrl);

  const std::optional<platform::ui::Font> font = getFont(poll.bodyAndButtonFamily, maxFontSize);
  titleLabel_->setText(entry.title);
  titleLabel_->setTextColor(poll.bodyAndButtonColor);
  titleLabel_->setFont(font);

  applyPollButtonStyle(*voteButton_, poll);

  voteButtonLabel_->setFont(font);
  voteButtonLabel_->setTextColor(poll.bodyAndButtonColor);
}

void OTVHeadToHeadPollOverlayOptionView::voteTouched() {
  if (auto listener = delegate()) listener->optionDidVote(*this);
}

Rect OTVHeadToHeadPollOverlayOptionView::getImageFrame() const {
  const Rect area = bounds();
  return Rect(borderThickness, borderThickness, area.width() - 2 * borderThickness,
              (area.height() - 2 * borderThickness) * imageHeightPercentage);
}

Rect OTVHeadToHeadPollOverlayOptionView::getTitleBackgroundFrame(const Rect& imageFrame) const {
  const double height = imageFrame.height() * titleBackgroundHeightPercentage;
  return Rect(imageFrame.minX(), imageFrame.minY() + imageFrame.height() - height, imageFrame.width(), height);
}

Rect OTVHeadToHeadPollOverlayOptionView::getTitleFrame(const Rect& titleBackgroundFrame) const {
  const double height = titleBackgroundFrame.height() * titleHeightPercentage;
  return Rect(titleBackgroundFrame.minX(), titleBackgroundFrame.minY() + (titleBackgroundFrame.height() - height) / 2,
              titleBackgroundFrame.width(), height);
}

// The button and the result label sit centred in the room between the bottom of the frame
// (at the picture's height plus both borders) and the bottom of the view.
Rect OTVHeadToHeadPollOverlayOptionView::getVoteButtonFrame(const Rect& imageFrame) const {
  const Rect area = bounds();
  const double width = area.width() * voteButtonWidthPercentage;
  const double height = (area.height() - imageFrame.height() - 2 * borderThickness) * voteButtonHeightPercentage;
  return Rect((area.width() - width) / 2,
              imageFrame.height() + 2 * borderThickness +
                  (area.height() - imageFrame.height() - height - 2 * borderThickness) / 2,
              width, height);
}

Rect OTVHeadToHeadPollOverlayOptionView::getVoteButtonLabelFrame(const Rect& voteButtonFrame) const {
  return pollButtonLabelFrame(voteButtonFrame);
}

Rect OTVHeadToHeadPollOverlayOptionView::getVoteResultFrame(const Rect& imageFrame) const {
  const Rect area = bounds();
  const double height = (area.height() - imageFrame.height() - 2 * borderThickness) * voteButtonHeightPercentage;
  return Rect(0,
              imageFrame.height() + 2 * borderThickness +
                  (area.height() - imageFrame.height() - height - 2 * borderThickness) / 2,
              imageFrame.width(), height);
}

Rect OTVHeadToHeadPollOverlayOptionView::getBorderFrame(const Rect& imageFrame) const {
  return Rect(0, 0, bounds().width(), imageFrame.height() + 2 * borderThickness);
}

// A square centred on the picture and raised by a third of its side.
Rect OTVHeadToHeadPollOverlayOptionView::getVoteCheckFrame(const Rect& imageFrame) const {
  const double side = std::min(imageFrame.width() * kVoteCheckShare, imageFrame.height() * kVoteCheckShare);
  return Rect(imageFrame.minX() + (imageFrame.width() - side) / 2,
              imageFrame.minY() + (imageFrame.height() - side) / 2 - side / 3, side, side);
}

}  // namespace otv
