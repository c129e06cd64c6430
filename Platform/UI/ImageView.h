#pragma once

#include <optional>

#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewContentMode.h"

namespace platform::ui {

/// Shows an image in its bounds by its content mode (default scale-to-fill). An image whose
/// rendering mode is template is painted in `tintColor` through its alpha. Takes no touches by
/// default.
class ImageView : public View {
 public:
  explicit ImageView(const Rect& frame = Rect());

  const std::optional<Image>& image() const { return image_; }
  void setImage(std::optional<Image> image) { image_ = std::move(image); }
  ViewContentMode contentMode() const { return contentMode_; }
  void setContentMode(ViewContentMode mode) { contentMode_ = mode; }
  /// The colour of template images; none given is the platform's blue (0, 0.478, 1).
  const Color& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  /// True when the image is drawn as a template (in the tint colour).
  bool drawsTemplate() const;

  /// Where an image of `imageSize` is drawn inside `bounds` for `mode` (may reach outside the
  /// bounds for aspect-fill). An image with no area gives an empty rectangle at the centre.
  static Rect imageRect(Size imageSize, const Rect& bounds, ViewContentMode mode);

 private:
  std::optional<Image> image_;
  ViewContentMode contentMode_ = ViewContentMode::scaleToFill;
  Color tintColor_;
};

}  // namespace platform::ui
