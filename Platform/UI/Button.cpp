#include "Platform/UI/Button.h"

#include <algorithm>

#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

namespace {
Font defaultTitleFont() { return Font::systemFont(15); }

Rect insetRect(const Rect& rect, const EdgeInsets& insets) {
  return Rect(rect.minX() + insets.left, rect.minY() + insets.top, rect.width() - insets.left - insets.right,
              rect.height() - insets.top - insets.bottom);
}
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
  const Rect imageRoom = insetRect(box, imageInsets_);
  const Rect titleRoom = insetRect(box, titleInsets_);

  Size imageSize;
  if (const auto& image = imageView_->image()) {
    imageSize = Size{std::max(0.0, std::min(image->size().width, imageRoom.width())),
                     std::max(0.0, std::min(image->size().height, imageRoom.height()))};
  }
  Size titleSize;
  if (const auto& title = titleLabel_->text(); title && !title->empty()) {
    titleSize = TextMeasurer::shared().measure(*title, titleLabel_->font(), TextMeasurer::kUnbounded);
  }

  // Each part is placed in its own room, where the group is centred with the title narrowed to the
  // width that room leaves beside the image: when the group does not fit, neither leaves its room
  // (a room as narrow as the image leaves the title none, and the image sits at the room's edge).
  auto titleWidthIn = [&](const Rect& room) {
    return std::max(0.0, std::min(titleSize.width, room.width() - imageSize.width));
  };
  auto groupLeft = [&](const Rect& room) {
    return room.minX() + (room.width() - imageSize.width - titleWidthIn(room)) / 2;
  };
  auto centredY = [](const Rect& room, double height) { return room.minY() + (room.height() - height) / 2; };
  imageView_->setFrame(Rect(groupLeft(imageRoom), centredY(imageRoom, imageSize.height), imageSize.width,
                            imageSize.height));
  titleLabel_->setFrame(Rect(groupLeft(titleRoom) + imageSize.width, centredY(titleRoom, titleSize.height),
                             titleWidthIn(titleRoom), titleSize.height));
}

}  // namespace platform::ui
