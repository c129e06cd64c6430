#include "Platform/UI/ImageNamed.h"

#include <cairo.h>

#include "Platform/UI/ImageRenderingMode.h"

namespace platform::ui {

std::optional<Image> imageNamed(std::string_view name, const foundation::ResourceBundle& bundle) {
  const auto path = bundle.pathForResource(name, "png");
  if (!path) return std::nullopt;
  // Only the bundle's own PNG files come here, so Cairo's reader is enough.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path->c_str());
  Image image(surface);
  cairo_surface_destroy(surface);
  if (image.isEmpty()) return std::nullopt;
  if (name.ends_with("_template")) return imageWithRenderingMode(image, ImageRenderingMode::alwaysTemplate);
  return image;
}

}  // namespace platform::ui
