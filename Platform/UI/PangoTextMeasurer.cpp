#include "Platform/UI/PangoTextMeasurer.h"

#include "Platform/UI/PangoText.h"

namespace platform::ui {

Size PangoTextMeasurer::measure(std::string_view text, const Font& font, double width) const {
  if (text.empty()) return Size{};
  PangoLayout* layout = newTextLayout(text, font, width);
  const Size size = measuredSize(layout, font);
  g_object_unref(layout);
  return size;
}

double PangoTextMeasurer::lineHeight(const Font& font) const { return textLineHeight(font); }

}  // namespace platform::ui
