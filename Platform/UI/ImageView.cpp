#include "Platform/UI/ImageView.h"

#include <algorithm>

#include "Platform/UI/ImageRenderingMode.h"

namespace platform::ui {

namespace {
Color defaultTint() { return Color(0, 0.478, 1, 1); }
}  // namespace

ImageView::ImageView(const Rect& frame) : View(frame), tintColor_(defaultTint()) { setUserInteractionEnabled(false); }

void ImageView::setTintColor(std::optional<Color> color) { tintColor_ = color.value_or(defaultTint()); }

bool ImageView::drawsTemplate() const {
  return image_.has_value() && renderingMode(*image_) == ImageRenderingMode::alwaysTemplate;
}

Rect ImageView::imageRect(Size imageSize, const Rect& bounds, ViewContentMode mode) {
  if (mode == ViewContentMode::scaleToFill) return bounds;
  if (!(imageSize.width > 0) || !(imageSize.height > 0)) return Rect(bounds.midX(), bounds.midY(), 0, 0);
  const double scaleX = bounds.width() / imageSize.width;
  const double scaleY = bounds.height() / imageSize.height;
  const double scale = mode == ViewContentMode::scaleAspectFit ? std::min(scaleX, scaleY) : std::max(scaleX, scaleY);
  const double width = imageSize.width * scale;
  const double height = imageSize.height * scale;
  return Rect(bounds.midX() - width / 2, bounds.midY() - height / 2, width, height);
}

}  // namespace platform::ui
