#include "Platform/UI/Image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace platform::ui {

namespace {

std::shared_ptr<cairo_surface_t> adopt(cairo_surface_t* surface) {
  return std::shared_ptr<cairo_surface_t>(surface, cairo_surface_destroy);
}

// An ARGB32 copy of any image surface (RGB24 from decoders, A8 masks).
cairo_surface_t* argbCopy(cairo_surface_t* source) {
  const int width = cairo_image_surface_get_width(source);
  const int height = cairo_image_surface_get_height(source);
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(copy);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  return copy;
}

// Kept on a surface once its pixels were looked at: whether every one is opaque.
const cairo_user_data_key_t kOpacityKey{};
int kOpaque = 1, kTranslucent = 0;

double clamp01(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

Image::Image(cairo_surface_t* surface, double scale) : scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0) {
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) {
    return;
  }
  cairo_surface_t* argb = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32
                              ? cairo_surface_reference(surface)
                              : argbCopy(surface);
  if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(argb);
    return;
  }
  cairo_surface_flush(argb);
  width_ = cairo_image_surface_get_width(argb);
  height_ = cairo_image_surface_get_height(argb);
  surface_ = adopt(argb);
}

bool Image::isOpaque() const {
  cairo_surface_t* surface = surface_.get();
  if (surface == nullptr) return false;
  if (const void* known = cairo_surface_get_user_data(surface, &kOpacityKey)) return known == &kOpaque;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  bool opaque = data != nullptr;
  for (int y = 0; opaque && y < height_; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < width_; ++x) {
      if ((row[x] >> 24) != 0xff) {
        opaque = false;
        break;
      }
    }
  }
  // Only the surface's own record is kept: failing to keep it costs another look next time.
  cairo_surface_set_user_data(surface, &kOpacityKey, opaque ? &kOpaque : &kTranslucent, nullptr);
  return opaque;
}

std::optional<Image> Image::verticalGradient(int pixelWidth, int pixelHeight, std::span<const double> locations,
                                             std::span<const Rgba> colors) {
  if (pixelWidth <= 0 || pixelHeight <= 0 || locations.empty() || colors.size() < locations.size()) {
    return std::nullopt;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, pixelHeight);
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const Rgba& c = colors[i];
    cairo_pattern_add_color_stop_rgba(gradient, clamp01(locations[i]), clamp01(c.red), clamp01(c.green),
                                      clamp01(c.blue), clamp01(c.alpha));
  }
  // The gradient runs from the top edge to the bottom edge, so every row lies between its ends:
  // rows above the first location take the first colour, rows below the last the last colour.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_pattern_destroy(gradient);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

std::optional<Pixel> Image::pixelAt(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  std::uint32_t argb = 0;
  std::copy_n(data + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4, 4,
              reinterpret_cast<unsigned char*>(&argb));
  const std::uint8_t alpha = static_cast<std::uint8_t>(argb >> 24);
  auto unpremultiply = [alpha](std::uint32_t channel) -> std::uint8_t {
    const std::uint32_t value = channel & 0xFF;
    if (alpha == 0) return 0;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (value * 255 + alpha / 2) / alpha));
  };
  return Pixel{unpremultiply(argb >> 16), unpremultiply(argb >> 8), unpremultiply(argb), alpha};
}

}  // namespace platform::ui
