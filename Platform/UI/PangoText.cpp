#include "Platform/UI/PangoText.h"

#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Platform/Foundation/Utf8.h"
#include "Platform/UI/FontManager.h"

namespace platform::ui {

namespace {

struct TextStack {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::uint64_t fontGeneration = 0;
};

TextStack& stack() {
  static TextStack* text = [] {
    auto* made = new TextStack();
    made->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    made->context = pango_font_map_create_context(made->fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(made->context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(made->context, FALSE);
    made->fontGeneration = FontManager::shared().generation();
    return made;
  }();
  // Fonts registered since the last use become visible to the font map.
  const std::uint64_t generation = FontManager::shared().generation();
  if (generation != text->fontGeneration) {
    text->fontGeneration = generation;
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(text->fontMap));
  }
  return *text;
}

PangoStretch stretchOf(int percent) {
  static constexpr std::array<int, 9> kPercents = {50, 62, 75, 87, 100, 112, 125, 150, 200};
  int best = 0;
  for (int i = 1; i < static_cast<int>(kPercents.size()); ++i) {
    if (std::abs(kPercents[i] - percent) < std::abs(kPercents[best] - percent)) best = i;
  }
  return static_cast<PangoStretch>(best);
}

PangoStyle styleOf(int slant) {
  switch (slant) {
    case 1:
      return PANGO_STYLE_ITALIC;
    case 2:
      return PANGO_STYLE_OBLIQUE;
    default:
      return PANGO_STYLE_NORMAL;
  }
}

}  // namespace

PangoContext* textContext() { return stack().context; }

PangoFontDescription* newFontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  if (auto face = FontManager::shared().face(font.postScriptName())) {
    pango_font_description_set_family(description, face->family.c_str());
    pango_font_description_set_weight(description, static_cast<PangoWeight>(face->weight));
    pango_font_description_set_style(description, styleOf(face->slant));
    pango_font_description_set_stretch(description, stretchOf(face->stretch));
  } else {
    pango_font_description_set_family(description, font.postScriptName().c_str());
  }
  const double size = font.pointSize();
  const double pangoSize = std::isfinite(size) && size > 0 ? std::min(size * PANGO_SCALE, double(INT_MAX)) : 0.0;
  pango_font_description_set_absolute_size(description, pangoSize);
  return description;
}

PangoLayout* newTextLayout(std::string_view text, const Font& font, std::optional<double> wrapWidth) {
  PangoLayout* layout = pango_layout_new(textContext());
  PangoFontDescription* description = newFontDescription(font);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  text = text.substr(0, std::min<std::size_t>(text.size(), INT_MAX));  // Pango counts bytes in an int
  if (foundation::utf8::isValid(text)) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  } else {
    const std::string valid = foundation::utf8::repair(text);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(std::min<std::size_t>(valid.size(), INT_MAX)));
  }
  if (wrapWidth && std::isfinite(*wrapWidth) && *wrapWidth * PANGO_SCALE < double(INT_MAX)) {
    pango_layout_set_width(layout, static_cast<int>(std::max(0.0, *wrapWidth) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

double textLineHeight(const Font& font) {
  PangoFontDescription* description = newFontDescription(font);
  PangoFontMetrics* metrics = pango_context_get_metrics(textContext(), description, nullptr);
  const double height =
      double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
  pango_font_metrics_unref(metrics);
  pango_font_description_free(description);
  return height;
}

Size measuredSize(PangoLayout* layout, const Font& font) {
  const char* text = pango_layout_get_text(layout);
  if (text == nullptr || *text == '\0') return Size{};
  int widest = 0;
  for (GSList* line = pango_layout_get_lines_readonly(layout); line != nullptr; line = line->next) {
    PangoRectangle logical;
    pango_layout_line_get_extents(static_cast<PangoLayoutLine*>(line->data), nullptr, &logical);
    widest = std::max(widest, logical.width);
  }
  return Size{double(widest) / PANGO_SCALE, pango_layout_get_line_count(layout) * textLineHeight(font)};
}

}  // namespace platform::ui
