#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Control.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"

namespace platform::ui {

/// A button of the custom type: no title, no image and no look of its own until given them.
/// The image and title (those of the normal state, the only state) are shown by two subviews
/// made with the button and exposed for drawing: `imageView()` below `titleLabel()`, both
/// taking no touches, so a tap on either reaches the button.
///
/// Layout (in `layoutSubviews`): the image at its size (shrunk to the bounds less the image
/// insets when larger) and the one-line title at its measured size sit side by side, image first.
/// Each is placed in its own room, the bounds less its own insets: there the two are centred as
/// a group, the title narrowed to the width the room leaves beside the image. While the group
/// fits, each thus sits where the centred group puts it, moved by half the difference of its
/// opposite insets (left minus right, top minus bottom); when it does not, neither leaves its
/// room. Changing the title label's text or font directly also asks the button for a layout pass.
class Button : public Control {
 public:
  explicit Button(const Rect& frame = Rect());

  const std::optional<Image>& image() const { return imageView_->image(); }
  void setImage(std::optional<Image> image);
  const std::optional<std::string>& title() const { return titleLabel_->text(); }
  void setTitle(std::optional<std::string> title);
  /// None given is white.
  const Color& titleColor() const { return titleLabel_->textColor(); }
  void setTitleColor(std::optional<Color> color);
  /// None given is the system font at 15 points.
  const Font& titleFont() const { return titleLabel_->font(); }
  void setTitleFont(std::optional<Font> font);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets);

  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
  EdgeInsets imageInsets_;
  EdgeInsets titleInsets_;
};

}  // namespace platform::ui
