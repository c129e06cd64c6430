#include "Platform/UI/Button.h"

#include <algorithm>

#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

namespace {
Font defaultTitleFont() { return Font::systemFont(15); }
}  // namespace

Button::Button(const Rect& frame)
    : Control(frame), imageView_(std::make_shared<ImageView>()), titleLabel_(std::make_shared<Label>()) {
  titleLabel_->setFont(defaultTitleFont());
  titleLabel_->setTextColor(Color::white());
  titleLabel_->setTextAlignment(TextAlignment::center);
  imageView_->setHidden(true);
  titleLabel_->setHidden(true);
  addSubview(imageView_);
  addSubview(titleLabel_);
}

void Button::setImage(std::optional<Image> image) {
  imageView_->setHidden(!image.has_value());
  imageView_->setImage(std::move(image));
  setNeedsLayout();
}

void Button::setTitle(std::optional<std::string> title) {
  titleLabel_->setHidden(!title.has_value() || title->empty());
  titleLabel_->setText(std::move(title));
  setNeedsLayout();
}

void Button::setTitleColor(std::optional<Color> color) { titleLabel_->setTextColor(color.value_or(Color::white())); }

void Button::setTitleFont(std::optional<Font> font) {
  titleLabel_->setFont(font.value_or(defaultTitleFont()));
  setNeedsLayout();
}

void Button::setImageEdgeInsets(EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::layoutSubviews() {
  Control::layoutSubviews();
  const Rect box = bounds();

  Size imageSize;
  if (const auto& image = imageView_->image()) {
    const Size room{box.width() - imageInsets_.left - imageInsets_.right,
                    box.height() - imageInsets_.top - imageInsets_.bottom};
    imageSize = Size{std::max(0.0, std::min(image->size().width, room.width)),
                     std::max(0.0, std::min(image->size().height, room.height))};
  }
  Size titleSize;
  if (const auto& title = titleLabel_->text(); title && !title->empty()) {
    const TextMeasurer& measurer = TextMeasurer::shared();
    const Size measured = measurer.measure(*title, titleLabel_->font(), TextMeasurer::kUnbounded);
    titleSize = Size{std::max(0.0, std::min(measured.width, box.width() - imageSize.width)), measured.height};
  }

  const double groupLeft = box.minX() + (box.width() - imageSize.width - titleSize.width) / 2;
  auto place = [&](View& view, double left, Size size, const EdgeInsets& insets) {
    view.setFrame(Rect(left + (insets.left - insets.right) / 2,
                       box.minY() + (box.height() - size.height) / 2 + (insets.top - insets.bottom) / 2, size.width,
                       size.height));
  };
  place(*imageView_, groupLeft, imageSize, imageInsets_);
  place(*titleLabel_, groupLeft + imageSize.width, titleSize, titleInsets_);
}

}  // namespace platform::ui
