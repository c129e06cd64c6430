#pragma once

#include <limits>
#include <memory>
#include <string_view>

#include "Platform/Runtime/Service.h"
#include "Platform/UI/Font.h"
#include "Platform/UI/Geometry.h"

namespace platform::ui {

/// Measures plain text (never markup) laid out in lines.
class TextMeasurer {
 public:
  static constexpr double kUnbounded = std::numeric_limits<double>::infinity();

  virtual ~TextMeasurer() = default;

  /// The room `text` (UTF-8) takes in `font` when it wraps at `width` points (by words, then by
  /// characters within a word too long for a line; line breaks in the text are kept) with no limit
  /// on height: the width of the longest line, unrounded, and the number of lines times
  /// `lineHeight(font)`. An infinite or NaN width never wraps. The empty text measures 0 x 0.
  virtual Size measure(std::string_view text, const Font& font, double width) const = 0;

  /// The distance between two lines of `font`.
  virtual double lineHeight(const Font& font) const = 0;

  /// The measurer the SDK uses: Pango's unless another was installed (tests install a
  /// FixedAdvanceTextMeasurer).
  static runtime::Service<const TextMeasurer>& service();
  /// `service().get()`.
  static const TextMeasurer& shared();
};

}  // namespace platform::ui
