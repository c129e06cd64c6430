#include "Platform/UI/TextMeasurer.h"

#include "Platform/Runtime/NeverDestroyed.h"
#include "Platform/UI/PangoTextMeasurer.h"

namespace platform::ui {

runtime::Service<const TextMeasurer>& TextMeasurer::service() {
  static runtime::NeverDestroyed<runtime::Service<const TextMeasurer>> measurer(
      [] { return std::make_shared<PangoTextMeasurer>(); });
  return *measurer;
}

const TextMeasurer& TextMeasurer::shared() { return service().get(); }

}  // namespace platform::ui
