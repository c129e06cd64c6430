#include "Text.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace demo {

double drawText(cairo_t* cr, const std::string& text, const TextStyle& style, double x, double y, double width,
                double height) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(style.font.c_str());
  // Measure at the box's height, then shrink to the box: a line's logical height is about 1.2 times
  // its size, so this fills the box without clipping accents or descenders.
  pango_font_description_set_absolute_size(font, height * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  const double scale = std::min(width / std::max(1, logical.width), height / std::max(1, logical.height));
  pango_font_description_set_absolute_size(font, height * scale * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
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
