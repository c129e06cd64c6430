#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Extensions/Color+Extensions.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::ui::Color;
using platform::ui::Rgba;

void expectComponents(const Color& color, Rgba expected, const std::string& label, double tolerance = 1e-9) {
  auto c = color.components();
  ASSERT_TRUE(c) << label;
  EXPECT_NEAR(c->red, expected.red, tolerance) << label;
  EXPECT_NEAR(c->green, expected.green, tolerance) << label;
  EXPECT_NEAR(c->blue, expected.blue, tolerance) << label;
  EXPECT_NEAR(c->alpha, expected.alpha, tolerance) << label;
}

TEST(ColorFromHex, ReadsLikeTheScanner) {
  const Rgba black{0, 0, 0, 1};
  const Rgba red{1, 0, 0, 1};
  struct Case {
    std::string text;
    Rgba expected;
  };
  const std::vector<Case> cases = {
      {"#FF8000", {1, 128 / 255.0, 0, 1}},
      {"FF8000", {1, 128 / 255.0, 0, 1}},
      {"#ff8000", {1, 128 / 255.0, 0, 1}},
      {"", black},
      {"#", black},
      {"zz", black},
      {"##FF0000", black},
      {" #FF0000", black},
      {"FF0000zz", red},
      {" FF0000", red},
      {"\n\tFF0000", red},
      {"0xFF0000", red},
      {"#0XFF0000", red},
      {"FFF", {0, 15 / 255.0, 1, 1}},
      {"80FF0000", red},
      {"FF000080", {0, 0, 128 / 255.0, 1}},
      {"#x\u0301FF0000", black},            // the "#" goes, the accented letter stays
      {"#\u0301FF0000", black},             // "#" with a combining mark is another character
      {"12345678901234567", {1, 1, 1, 1}},  // 17 digits saturate at the largest number
      {"FFFFFFFFFFFF123456", {1, 1, 1, 1}},
      {"0000000000123456", {0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1}},
  };
  for (const auto& c : cases) expectComponents(colorFromHex(c.text), c.expected, c.text);
}

TEST(ToHexString, TruncatesEachComponent) {
  struct Case {
    Color color;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {colorFromHex("#a1b2c3"), "A1B2C3"},
      {Color(0.5, 0, 0, 1), "7F0000"},
      {Color(1, 1, 1, 0), "FFFFFF"},
      {Color::pattern(
           *platform::ui::Image::verticalGradient(1, 1, std::vector<double>{0}, std::vector<Rgba>{{1, 1, 1, 1}})),
       "000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(toHexString(c.color), c.expected);
}

TEST(ColorHsl, ConvertsBothWays) {
  EXPECT_EQ(max(1, 1, 0), 1);
  EXPECT_EQ(min(0, 0, 1), 0);
  EXPECT_EQ(max(-1, -3, -2), -1);
  struct Case {
    RgbTriple rgb;
    HslTriple hsl;
  };
  const std::vector<Case> cases = {
      {{1, 0, 0}, {0, 1, 0.5}},           {{0, 0, 1}, {2.0 / 3, 1, 0.5}},       {{1, 1, 0}, {1.0 / 6, 1, 0.5}},
      {{1, 0, 0.5}, {11.0 / 12, 1, 0.5}}, {{0.5, 0.5, 0.5}, {0, 0, 0.5}},       {{1, 1, 1}, {0, 0, 1}},
      {{0, 0.5, 0}, {1.0 / 3, 1, 0.25}},  {{0.8, 0.6, 0.6}, {0, 1.0 / 3, 0.7}},
  };
  for (const auto& c : cases) {
    const HslTriple hsl = rgb2hsl(c.rgb[0], c.rgb[1], c.rgb[2]);
    const RgbTriple back = hsl2rgb(hsl[0], hsl[1], hsl[2]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(hsl[i], c.hsl[i], 1e-12) << c.rgb[0] << " " << c.rgb[1] << " " << c.rgb[2];
      EXPECT_NEAR(back[i], c.rgb[i], 1e-12);
    }
  }
  EXPECT_EQ(hue2rgb(0.2, 0.8, -0.1), 0.2);  // works on 0.9
  EXPECT_EQ(hue2rgb(0.2, 0.8, 1.2), 0.8);   // works on 0.2
  EXPECT_NEAR(hue2rgb(0.2, 0.8, 0.5), 0.8, 1e-12);
  EXPECT_EQ(hsl2rgb(0.7, 0, 0.3), (RgbTriple{0.3, 0.3, 0.3}));
}

TEST(ChangeBrightness, MovesLightnessAndKeepsAlpha) {
  struct Case {
    Color color;
    double offset;
    Rgba expected;
  };
  const std::vector<Case> cases = {
      {Color(0, 0, 1, 1), 0, {0, 0, 1, 1}},           {Color(1, 0, 0, 1), 0.2, {1, 0.4, 0.4, 1}},
      {Color(1, 0, 0, 1), -0.2, {0.6, 0, 0, 1}},      {Color(1, 0, 0, 0.3), -0.25, {0.5, 0, 0, 0.3}},
      {Color(0.2, 0.7, 0.4, 0.5), 1, {1, 1, 1, 0.5}}, {Color(0.2, 0.7, 0.4, 1), -1, {0, 0, 0, 1}},
  };
  for (const auto& c : cases) expectComponents(*changeBrightness(c.color, c.offset), c.expected, "", 1e-12);

  // A colour without components counts as transparent black: a grey of the clamped offset.
  const Color pattern = *get2ColorGradient({2, 2}, Color(1, 0, 0, 1));
  expectComponents(*changeBrightness(pattern, 0.3), {0.3, 0.3, 0.3, 0}, "pattern");
  expectComponents(*changeBrightness(pattern, 1.7), {1, 1, 1, 0}, "pattern clamped");
  expectComponents(*changeAlpha(Color(1, 0, 0, 1), 0.5), {1, 0, 0, 0.5}, "alpha");
  expectComponents(*changeAlpha(Color(1, 0, 0, 1), 1.5), {1, 0, 0, 1.5}, "alpha unclamped");
  expectComponents(*changeAlpha(pattern, 0.5), {0, 0, 0, 0.5}, "pattern alpha");
}

// Reads one row of a pattern colour's image, checking it is uniform.
platform::ui::Pixel row(const Color& color, int y) {
  const auto image = color.patternImage();
  const auto first = *image->pixelAt(0, y);
  for (int x = 1; x < image->pixelWidth(); ++x) EXPECT_EQ(image->pixelAt(x, y), first) << "row " << y;
  return first;
}

TEST(Gradients, TwoColourRecipeDarkensDownwards) {
  const auto color = get2ColorGradient({100, 50}, Color(1, 0, 0, 1));
  ASSERT_TRUE(color);
  ASSERT_TRUE(color->isPattern());
  EXPECT_EQ(color->patternImage()->pixelWidth(), 100);
  EXPECT_EQ(color->patternImage()->pixelHeight(), 50);
  const auto top = row(*color, 0);
  const auto bottom = row(*color, 49);
  EXPECT_NEAR(top.red, 255, 3);
  EXPECT_NEAR(bottom.red, 153, 3);
  EXPECT_EQ(top.green, 0);
  EXPECT_EQ(bottom.alpha, 255);
}

TEST(Gradients, ThreeColourRecipeIsFlatAtBothEnds) {
  const auto color = get3ColorsGradient({10, 100}, Color(1, 0, 0, 1));
  ASSERT_TRUE(color);
  for (int y : {0, 10, 22}) EXPECT_EQ(row(*color, y), (platform::ui::Pixel{255, 0, 0, 255})) << y;
  for (int y : {89, 95, 99}) EXPECT_NEAR(row(*color, y).red, 128, 1) << y;  // lightness -0.25: 0.5
  const auto lightest = row(*color, 55);
  EXPECT_NEAR(lightest.green, 102, 3);  // lightness +0.2: (1, 0.4, 0.4)
}

TEST(Gradients, NothingToDrawGivesNoColour) {
  const Color red(1, 0, 0, 1);
  const std::vector<double> two = {0, 1};
  const std::vector<Color> one = {red};
  EXPECT_FALSE(get2ColorGradient({0, 50}, red));
  EXPECT_FALSE(get3ColorsGradient({50, 0}, red));
  EXPECT_FALSE(get2ColorGradient({-5, 50}, red));
  EXPECT_FALSE(get2ColorGradient({NAN, 50}, red));
  EXPECT_FALSE(get2ColorGradient({1e12, 50}, red));
  EXPECT_FALSE(gradientColor({10, 10}, two, one));
  EXPECT_FALSE(gradientImage({10, 10}, {}, one));
  EXPECT_TRUE(gradientImage({0.5, 0.5}, two, std::vector<Color>{red, red}));
}

}  // namespace
}  // namespace otvtest
