#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "Platform/UI/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform::ui {

/// One pixel read back from an image, un-premultiplied, 0...255 per channel.
struct Pixel {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

/// The four components of a colour stop, 0...1 each (values outside are clamped when drawn).
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

/// A bitmap: a Cairo ARGB32 image surface shared by every copy and never drawn into once made.
/// `scale` is the number of pixels per point; `size()` is in points.
class Image {
 public:
  /// Shares `surface` (takes a reference of its own; the caller keeps its reference and must not
  /// draw into the surface afterwards). A surface of another format is copied into ARGB32.
  /// A null surface, one in an error state or one that is not an image surface gives an empty
  /// image (0 x 0 pixels, `surface()` null).
  explicit Image(cairo_surface_t* surface, double scale = 1.0);

  /// A vertical linear gradient of `pixelWidth` x `pixelHeight` pixels: the stop at location 0 on
  /// the top edge, 1 on the bottom edge; the first colour also fills the rows above the first
  /// location and the last colour the rows below the last location. Colours after the last
  /// location are unused. No image when a side is not positive, `locations` is empty, or there are
  /// fewer colours than locations.
  static std::optional<Image> verticalGradient(int pixelWidth, int pixelHeight, std::span<const double> locations,
                                               std::span<const Rgba> colors);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  double scale() const { return scale_; }
  /// Size in points: pixels divided by the scale.
  Size size() const { return Size{width_ / scale_, height_ / scale_}; }
  bool isEmpty() const { return width_ == 0 || height_ == 0; }

  /// True when every pixel is fully opaque, so that the image hides whatever it is drawn over.
  /// Found by one pass over the pixels on the first call and kept with the shared surface; false
  /// for an empty image.
  bool isOpaque() const;

  /// The pixel at (x, y) counted from the top-left; none outside the image.
  std::optional<Pixel> pixelAt(int x, int y) const;

  /// The shared ARGB32 surface (null for an empty image), for painting it as a source.
  cairo_surface_t* surface() const { return surface_.get(); }

  /// Two images are equal when they share one surface.
  friend bool operator==(const Image& a, const Image& b) { return a.surface_ == b.surface_ && a.scale_ == b.scale_; }

 private:
  std::shared_ptr<cairo_surface_t> surface_;
  int width_ = 0;
  int height_ = 0;
  double scale_ = 1.0;
};

}  // namespace platform::ui
