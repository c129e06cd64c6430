#include "Platform/UI/ColorCairo.h"

namespace platform::ui {

void setSourceColor(cairo_t* cr, const Color& color, Point areaTopLeft) {
  if (auto rgba = color.components()) {
    cairo_set_source_rgba(cr, rgba->red, rgba->green, rgba->blue, rgba->alpha);
    return;
  }
  const auto image = color.patternImage();
  if (!image || image->isEmpty()) {
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    return;
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image->surface());
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  // The pattern matrix maps user space to pattern (pixel) space.
  cairo_matrix_t matrix;
  cairo_matrix_init_scale(&matrix, image->scale(), image->scale());
  cairo_matrix_translate(&matrix, -areaTopLeft.x, -areaTopLeft.y);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace platform::ui
