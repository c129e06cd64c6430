#include "Testing/UI/RecordingTextMeasurer.h"

#include <algorithm>

#include "Platform/UI/TextLimit.h"

namespace platform::ui {

Size RecordingTextMeasurer::measure(std::string_view text, const Font& font, double width) const {
  ++measurements_;
  longest_ = std::max(longest_, text.size());
  if (exceedsLimit(text, limit_)) {
    ++refused_;
    return Size{kUnbounded, kUnbounded};
  }
  return measurer_.measure(text, font, width);
}

}  // namespace platform::ui
