#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Platform/UI/Color.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/Image.h"

namespace otv {

/// Hue, saturation, lightness, each 0...1 (hue as a fraction of a turn: 1/3 is green).
using HslTriple = std::array<double, 3>;
/// Red, green, blue, each 0...1.
using RgbTriple = std::array<double, 3>;

// Every operation reads a colour's components as transparent black when it has none (a pattern
// colour).

/// The opaque colour of six hexadecimal digits, "#" optional. After a first character "#" is
/// dropped, the text is read as a hexadecimal number: leading blanks and line breaks skipped, an
/// optional "0x", then every digit up to the first other character (more than 16 digits saturate
/// at the largest 64-bit number). Red, green and blue are bits 16-23, 8-15 and 0-7: only the last six
/// digits count, and text without digits gives opaque black. Never fails.
platform::ui::Color colorFromHex(std::string_view hex);

/// Six upper-case hexadecimal digits of red, green and blue, each x 255 truncated; no "#", no alpha.
std::string toHexString(const platform::ui::Color& color);

/// The colour with its HSL lightness moved by `offset` and kept within 0...1; alpha unchanged.
/// Always present.
std::optional<platform::ui::Color> changeBrightness(const platform::ui::Color& color, double offset);

/// The colour's red, green and blue with `alpha` (not clamped). Always present.
std::optional<platform::ui::Color> changeAlpha(const platform::ui::Color& color, double alpha);

double max(double a, double b, double c);
double min(double a, double b, double c);
HslTriple rgb2hsl(double r, double g, double b);
double hue2rgb(double p, double q, double t);
RgbTriple hsl2rgb(double h, double s, double l);

/// A `size` (points, one pixel each) image of a vertical gradient: location 0 on the top edge, 1
/// on the bottom edge, the first colour also above the first location, the last colour below the
/// last.
/// None for a side that is not positive or too large to draw, no locations, or fewer colours than
/// locations; colours after the last location are unused.
std::optional<platform::ui::Image> gradientImage(platform::ui::Size size, std::span<const double> locations,
                                                 std::span<const platform::ui::Color> colors);
/// The pattern colour of gradientImage; none when there is no image.
std::optional<platform::ui::Color> gradientColor(platform::ui::Size size, std::span<const double> locations,
                                                 std::span<const platform::ui::Color> colors);

/// Five stops at 0, 0.23, 0.55, 0.88 and 1: the colour, the colour, lightness +0.2, -0.25, -0.25.
std::optional<platform::ui::Color> get3ColorsGradient(platform::ui::Size size,
                                                      const platform::ui::Color& selectedColor);
/// Two stops at 0 and 1: the colour, lightness -0.2.
std::optional<platform::ui::Color> get2ColorGradient(platform::ui::Size size, const platform::ui::Color& selectedColor);

}  // namespace otv
