#pragma once

#include <limits>
#include <memory>
#include <string_view>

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

  /// The measurer the SDK uses: Pango's unless a test installed another.
  static const TextMeasurer& shared();
  /// Installs `measurer` as the shared one; null restores Pango's. Returns the previous one.
  static std::shared_ptr<const TextMeasurer> setShared(std::shared_ptr<const TextMeasurer> measurer);
};

/// Installs a measurer for the lifetime of the guard (tests).
class ScopedTextMeasurer {
 public:
  explicit ScopedTextMeasurer(std::shared_ptr<const TextMeasurer> measurer)
      : previous_(TextMeasurer::setShared(std::move(measurer))) {}
  ~ScopedTextMeasurer() { TextMeasurer::setShared(std::move(previous_)); }
  ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
  ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;

 private:
  std::shared_ptr<const TextMeasurer> previous_;
};

}  // namespace platform::ui
