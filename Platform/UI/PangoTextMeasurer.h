#pragma once

#include "Platform/UI/TextMeasurer.h"

namespace platform::ui {

/// Measures with Pango exactly as the renderer draws (see PangoText.h).
class PangoTextMeasurer final : public TextMeasurer {
 public:
  Size measure(std::string_view text, const Font& font, double width) const override;
  double lineHeight(const Font& font) const override;
};

}  // namespace platform::ui
