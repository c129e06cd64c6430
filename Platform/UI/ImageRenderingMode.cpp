#include "Platform/UI/ImageRenderingMode.h"

#include <cairo.h>

namespace platform::ui {

namespace {
// The mode rides on the image's surface as Cairo user data, so every copy of the image keeps it.
const cairo_user_data_key_t kRenderingModeKey{};
}  // namespace

ImageRenderingMode renderingMode(const Image& image) {
  if (image.surface() == nullptr) return ImageRenderingMode::automatic;
  const void* data = cairo_surface_get_user_data(image.surface(), &kRenderingModeKey);
  return data != nullptr ? *static_cast<const ImageRenderingMode*>(data) : ImageRenderingMode::automatic;
}

Image imageWithRenderingMode(const Image& image, ImageRenderingMode mode) {
  if (renderingMode(image) == mode || image.surface() == nullptr) return image;
  // A new surface: the source's surface is shared by its copies and must keep its own mode.
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth(), image.pixelHeight());
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, image.surface(), 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(copy);
  auto* stored = new ImageRenderingMode(mode);
  if (cairo_surface_set_user_data(copy, &kRenderingModeKey, stored,
                                  [](void* data) { delete static_cast<ImageRenderingMode*>(data); }) !=
      CAIRO_STATUS_SUCCESS) {
    delete stored;  // a surface in an error state keeps nothing; the result is an empty image
  }
  Image result(copy, image.scale());
  cairo_surface_destroy(copy);
  return result;
}

}  // namespace platform::ui
