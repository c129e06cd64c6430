#include "Text.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace demo {

namespace {

// A layout of `text` in the style's font at `size` pixels; the caller frees both.
PangoLayout* newLayout(cairo_t* cr, const std::string& text, const TextStyle& style, double size,
                       PangoFontDescription** font) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  *font = pango_font_description_from_string(style.font.c_str());
  pango_font_description_set_absolute_size(*font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, *font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  return layout;
}

}  // namespace

double fittedTextSize(cairo_t* cr, const std::string& text, const TextStyle& style, double width, double height) {
  // Measure at the box's height, then shrink to the box: a line's logical height is about 1.2 times
  // its size, so this fills the box without clipping accents or descenders.
  PangoFontDescription* font = nullptr;
  PangoLayout* layout = newLayout(cr, text, style, height, &font);
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  pango_font_description_free(font);
  g_object_unref(layout);
  return height * std::min(width / std::max(1, logical.width), height / std::max(1, logical.height));
}

double drawText(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y, double width,
                double height) {
  PangoFontDescription* font = nullptr;
  PangoLayout* layout = newLayout(cr, text, style, fittedTextSize(cr, text, style, width, height), &font);
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);

  double left = x;
  if (style.align == TextStyle::Align::centre) left = x + (width - logical.width) / 2;
  if (style.align == TextStyle::Align::right) left = x + width - logical.width;
  cairo_save(cr);
  cairo_set_source_rgba(cr, style.colour.red / 255.0, style.colour.green / 255.0, style.colour.blue / 255.0,
                        style.alpha);
  cairo_move_to(cr, left, y + (height - logical.height) / 2);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  pango_font_description_free(font);
  g_object_unref(layout);
  return logical.width;
}

}  // namespace demo
