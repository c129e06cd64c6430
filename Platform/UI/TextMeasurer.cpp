#include "Platform/UI/TextMeasurer.h"

#include "Platform/UI/PangoTextMeasurer.h"

namespace platform::ui {

namespace {
std::shared_ptr<const TextMeasurer>& installed() {
  static std::shared_ptr<const TextMeasurer> measurer;
  return measurer;
}
}  // namespace

const TextMeasurer& TextMeasurer::shared() {
  auto& measurer = installed();
  if (!measurer) measurer = std::make_shared<PangoTextMeasurer>();
  return *measurer;
}

std::shared_ptr<const TextMeasurer> TextMeasurer::setShared(std::shared_ptr<const TextMeasurer> measurer) {
  auto previous = std::move(installed());
  installed() = std::move(measurer);
  return previous;
}

}  // namespace platform::ui
