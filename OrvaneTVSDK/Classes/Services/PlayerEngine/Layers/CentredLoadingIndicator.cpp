#include "Services/PlayerEngine/Layers/CentredLoadingIndicator.h"

namespace otv {

std::shared_ptr<platform::ui::ActivityIndicator> makeCentredLoadingIndicator(platform::ui::Size layerSize) {
  using platform::ui::AutoresizingMask;
  const auto size = kLoadingIndicatorSize;
  auto indicator = std::make_shared<platform::ui::ActivityIndicator>(platform::ui::Rect(
      (layerSize.width - size.width) / 2, (layerSize.height - size.height) / 2, size.width, size.height));
  indicator->setAutoresizingMask(AutoresizingMask::flexibleLeftMargin | AutoresizingMask::flexibleRightMargin |
                                 AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleBottomMargin);
  return indicator;
}

}  // namespace otv
