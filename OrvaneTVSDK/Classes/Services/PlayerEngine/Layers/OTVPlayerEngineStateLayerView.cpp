#include "Services/PlayerEngine/Layers/OTVPlayerEngineStateLayerView.h"

#include "Extensions/String+Extensions.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/ImageLoader.h"
#include "Platform/UI/ImageNamed.h"
#include "Services/PlayerEngine/Layers/CentredLoadingIndicator.h"

namespace otv {

namespace {
using platform::ui::AutoresizingMask;
using platform::ui::Color;
using platform::ui::Rect;
}  // namespace

OTVPlayerEngineStateLayerView::OTVPlayerEngineStateLayerView(const Rect& frame) : View(frame) {
  const double width = frame.size.width;
  const double height = frame.size.height;

  coverImageView_ = std::make_shared<platform::ui::ImageView>(Rect(0, 0, width, height));
  coverImageView_->setBackgroundColor(Color::black());
  coverImageView_->setUserInteractionEnabled(false);
  coverImageView_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  addSubview(coverImageView_);

  messageLabel_ = std::make_shared<platform::ui::Label>();
  messageLabel_->setTextColor(Color::white());
  messageLabel_->setTextShadowColor(Color::darkGray());
  messageLabel_->setTextShadowOffset({1, 1});
  messageLabel_->setFont(platform::ui::Font::boldSystemFont(15));
  messageLabel_->setTextAlignment(platform::ui::TextAlignment::center);
  messageLabel_->setNumberOfLines(0);
  addSubview(messageLabel_);

  loadingIndicator_ = makeCentredLoadingIndicator(frame.size);
  addSubview(loadingIndicator_);

  setState(OTVPlayerEngineState::none);
}

void OTVPlayerEngineStateLayerView::setState(OTVPlayerEngineState state, const std::optional<std::string>& data) {
  auto& imageLoader = platform::net::ImageLoader::shared();
  imageLoader.setImage(coverImageView_, std::nullopt);
  coverImageView_->setHidden(true);
  messageLabel_->setText(std::nullopt);
  messageLabel_->setHidden(true);
  loadingIndicator_->stopAnimating();
  loadingIndicator_->setHidden(true);

  switch (state) {
    case OTVPlayerEngineState::none:
      break;
    case OTVPlayerEngineState::loadingIndicator:
      loadingIndicator_->startAnimating();
      loadingIndicator_->setHidden(false);
      break;
    case OTVPlayerEngineState::loadingCover:
      if (!data) break;
      imageLoader.setImage(coverImageView_, platform::foundation::Url::parse(*data));
      coverImageView_->setHidden(false);
      break;
    case OTVPlayerEngineState::offlineCover:
      coverImageView_->setImage(getOfflineImage());
      coverImageView_->setHidden(false);
      break;
    case OTVPlayerEngineState::message:
      messageLabel_->setText(data);
      messageLabel_->setHidden(false);
      break;
  }
  updateRects();
}

void OTVPlayerEngineStateLayerView::layoutSubviews() {
  View::layoutSubviews();
  updateRects();
}

void OTVPlayerEngineStateLayerView::updateRects() { updateMessageRect(); }

void OTVPlayerEngineStateLayerView::updateMessageRect() {
  if (!messageLabel_) return;
  const Rect area = bounds();
  platform::ui::Size size{0, 0};
  if (const auto& text = messageLabel_->text()) {
    size = sizeWithConstrainedWidth(*text, 0.7 * area.size.width, messageLabel_->font());
  }
  messageLabel_->setFrame(
      Rect((area.size.width - size.width) / 2, (area.size.height - size.height) / 2, size.width, size.height));
}

std::optional<platform::ui::Image> OTVPlayerEngineStateLayerView::getOfflineImage() {
  return platform::ui::imageNamed("channel_offline");
}

}  // namespace otv
