#include "Extensions/Color+Extensions.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/UI/Graphemes.h"

namespace otv {

using platform::ui::Color;
using platform::ui::Rgba;

namespace {

// Cairo's largest image side.
constexpr double kLargestSide = 32767;

Rgba componentsOf(const Color& color) { return color.components().value_or(Rgba{0, 0, 0, 0}); }

// Blanks and line breaks a scanner skips before a number.
bool isSkippable(gunichar c) { return (c >= 0x09 && c <= 0x0D) || c == 0x85 || g_unichar_isspace(c); }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The unsigned 64-bit hexadecimal number at the start of `text`, 0 when none is there.
std::uint64_t scanHex(std::string_view text) {
  std::size_t at = 0;
  while (const auto character = platform::foundation::utf8::decode(text, at)) {
    if (!isSkippable(character->codePoint)) break;
    at += character->length;
  }
  const std::string_view prefix = text.substr(at, 2);
  if (prefix == "0x" || prefix == "0X") at += 2;
  std::uint64_t value = 0;
  bool saturated = false;
  for (; at < text.size() && hexDigit(text[at]) >= 0; ++at) {
    if (value > (UINT64_MAX >> 4)) saturated = true;
    value = (value << 4) | static_cast<std::uint64_t>(hexDigit(text[at]));
  }
  return saturated ? UINT64_MAX : value;
}

int truncatedByte(double component) {
  const double scaled = std::trunc(component * 255.0);
  if (std::isnan(scaled)) return 0;
  return static_cast<int>(std::clamp(scaled, double(INT_MIN), double(INT_MAX)));
}

}  // namespace

Color colorFromHex(std::string_view hex) {
  // A first character "#" is that one byte alone, so dropping it is dropping the byte.
  const std::uint64_t number = scanHex(platform::ui::beginsWithCharacters(hex, "#") ? hex.substr(1) : hex);
  return Color(double((number >> 16) & 0xFF) / 255.0, double((number >> 8) & 0xFF) / 255.0,
               double(number & 0xFF) / 255.0, 1.0);
}

std::string toHexString(const Color& color) {
  const Rgba c = componentsOf(color);
  char text[32];
  std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<unsigned>(truncatedByte(c.red)),
                static_cast<unsigned>(truncatedByte(c.green)), static_cast<unsigned>(truncatedByte(c.blue)));
  return text;
}

std::optional<Color> changeBrightness(const Color& color, double offset) {
  const Rgba c = componentsOf(color);
  auto [h, s, l] = rgb2hsl(c.red, c.green, c.blue);
  l += offset;
  if (l > 1) {
    l = 1;
  } else if (l < 0) {
    l = 0;
  }
  const auto [r, g, b] = hsl2rgb(h, s, l);
  return Color(r, g, b, c.alpha);
}

std::optional<Color> changeAlpha(const Color& color, double alpha) {
  const Rgba c = componentsOf(color);
  return Color(c.red, c.green, c.blue, alpha);
}

double max(double a, double b, double c) { return std::max({a, b, c}); }

double min(double a, double b, double c) { return std::min({a, b, c}); }

HslTriple rgb2hsl(double r, double g, double b) {
  const double mx = max(r, g, b);
  const double mn = min(r, g, b);
  const double l = (mx + mn) / 2;
  if (mx == mn) return {0, 0, l};
  const double d = mx - mn;
  const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  double h = 0;
  if (r == mx) {
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (g == mx) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  return {h / 6, s, l};
}

double hue2rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

RgbTriple hsl2rgb(double h, double s, double l) {
  if (s == 0) return {l, l, l};
  const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  return {hue2rgb(p, q, h + 1.0 / 3), hue2rgb(p, q, h), hue2rgb(p, q, h - 1.0 / 3)};
}

std::optional<platform::ui::Image> gradientImage(platform::ui::Size size, std::span<const double> locations,
                                                 std::span<const Color> colors) {
  const double width = std::ceil(size.width);
  const double height = std::ceil(size.height);
  if (!(width > 0 && width <= kLargestSide && height > 0 && height <= kLargestSide)) return std::nullopt;
  std::vector<Rgba> components;
  components.reserve(colors.size());
  for (const Color& color : colors) components.push_back(componentsOf(color));
  return platform::ui::Image::verticalGradient(static_cast<int>(width), static_cast<int>(height), locations,
                                               components);
}

std::optional<Color> gradientColor(platform::ui::Size size, std::span<const double> locations,
                                   std::span<const Color> colors) {
  auto image = gradientImage(size, locations, colors);
  if (!image) return std::nullopt;
  return Color::pattern(std::move(*image));
}

std::optional<Color> get3ColorsGradient(platform::ui::Size size, const Color& selectedColor) {
  const double locations[] = {0, 0.23, 0.55, 0.88, 1.0};
  const Color colors[] = {selectedColor, selectedColor, *changeBrightness(selectedColor, 0.2),
                          *changeBrightness(selectedColor, -0.25), *changeBrightness(selectedColor, -0.25)};
  return gradientColor(size, locations, colors);
}

std::optional<Color> get2ColorGradient(platform::ui::Size size, const Color& selectedColor) {
  const double locations[] = {0, 1.0};
  const Color colors[] = {selectedColor, *changeBrightness(selectedColor, -0.2)};
  return gradientColor(size, locations, colors);
}

}  // namespace otv
