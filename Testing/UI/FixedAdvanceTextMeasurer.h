#pragma once

#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

/// A predictable measurer for tests: every character (grapheme) advances `advance` x the font's
/// size, every line is `lineHeight` x the font's size tall. Wraps like the real one: at blanks,
/// a word longer than a line by characters, and at line breaks; blanks at a wrap take no room.
class FixedAdvanceTextMeasurer final : public TextMeasurer {
 public:
  explicit FixedAdvanceTextMeasurer(double advance = 0.5, double lineHeight = 1.2)
      : advance_(advance), lineHeight_(lineHeight) {}

  Size measure(std::string_view text, const Font& font, double width) const override;
  double lineHeight(const Font& font) const override { return lineHeight_ * font.pointSize(); }

 private:
  double advance_;
  double lineHeight_;
};

}  // namespace platform::ui
