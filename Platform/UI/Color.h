#pragma once

#include <optional>
#include <variant>

#include "Platform/UI/Image.h"

namespace platform::ui {

/// A colour: either solid, four 64-bit components kept exactly as given (no clamping), or a
/// pattern made from an image, tiled from the top-left corner of the painted area. Everything
/// that paints a colour accepts both kinds. Copies share a pattern's image.
class Color {
 public:
  /// Transparent black.
  Color() = default;
  Color(double red, double green, double blue, double alpha = 1.0) : value_(Rgba{red, green, blue, alpha}) {}
  explicit Color(Rgba components) : value_(components) {}

  /// A pattern colour painted with `image`, repeated from the painted area's top-left corner.
  static Color pattern(Image image) { return Color(std::move(image)); }

  static Color clear() { return Color(0, 0, 0, 0); }
  static Color black() { return Color(0, 0, 0, 1); }
  static Color white() { return Color(1, 1, 1, 1); }
  static Color gray() { return Color(0.5, 0.5, 0.5, 1); }
  static Color grey() { return gray(); }
  /// A third of white.
  static Color darkGray() { return white(1.0 / 3.0, 1); }
  static Color red() { return Color(1, 0, 0, 1); }
  /// A grey of the given white level (0 black ... 1 white) and alpha.
  static Color white(double level, double alpha) { return Color(level, level, level, alpha); }

  bool isPattern() const { return std::holds_alternative<Image>(value_); }
  /// The four components of a solid colour; none for a pattern colour.
  std::optional<Rgba> components() const {
    if (const Rgba* rgba = std::get_if<Rgba>(&value_)) return *rgba;
    return std::nullopt;
  }
  /// The image of a pattern colour; none for a solid colour.
  std::optional<Image> patternImage() const {
    if (const Image* image = std::get_if<Image>(&value_)) return *image;
    return std::nullopt;
  }

  friend bool operator==(const Color&, const Color&) = default;

 private:
  explicit Color(Image image) : value_(std::move(image)) {}
  std::variant<Rgba, Image> value_;
};

}  // namespace platform::ui
