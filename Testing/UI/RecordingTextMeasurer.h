#pragma once

#include <cstddef>
#include <limits>

#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

/// Measures with another measurer and keeps count of what it is asked. A text past `limit` (as
/// exceedsLimit counts, see TextLimit.h) is refused: not measured, counted, and answered with an
/// infinite size (it fits nowhere), so that a test of a bound fails at once rather than waiting
/// on a long measurement.
class RecordingTextMeasurer final : public TextMeasurer {
 public:
  explicit RecordingTextMeasurer(const TextMeasurer& measurer,
                                 std::size_t limit = std::numeric_limits<std::size_t>::max() / 4)
      : measurer_(measurer), limit_(limit) {}

  Size measure(std::string_view text, const Font& font, double width) const override;
  double lineHeight(const Font& font) const override { return measurer_.lineHeight(font); }

  /// Texts measured, refused ones included.
  std::size_t measurements() const { return measurements_; }
  /// Texts past the limit.
  std::size_t refused() const { return refused_; }
  /// The longest text asked for, in bytes.
  std::size_t longestText() const { return longest_; }

 private:
  const TextMeasurer& measurer_;
  std::size_t limit_;
  mutable std::size_t measurements_ = 0;
  mutable std::size_t refused_ = 0;
  mutable std::size_t longest_ = 0;
};

}  // namespace platform::ui
