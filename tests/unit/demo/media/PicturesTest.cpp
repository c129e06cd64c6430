#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Pictures.h"
#include "Text.h"
#include "support/ScratchFolder.h"

namespace otvtest {
namespace {

double luminance(const demo::palette::Rgb& colour) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

// `ink` at `alpha` over `backing`.
demo::palette::Rgb over(const demo::palette::Rgb& ink, double alpha, const demo::palette::Rgb& backing) {
  const auto mix = [alpha](int a, int b) { return static_cast<int>(std::lround(a * alpha + b * (1 - alpha))); };
  return {mix(ink.red, backing.red), mix(ink.green, backing.green), mix(ink.blue, backing.blue)};
}

double contrast(const demo::palette::Rgb& a, const demo::palette::Rgb& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The small print of the pictures shown over the video reads on a 960 x 540 player: at least 12
// pixels high there, and at a contrast ratio of at least 4.5 : 1 to what is right behind it.
TEST(PicturesTest, TheSmallPrintIsLegibleOnASmallPlayer) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
  cairo_t* cr = cairo_create(surface);
  const auto lines = demo::finePrint();
  ASSERT_EQ(lines.size(), 3u);
  for (const demo::FinePrint& line : lines) {
    const double size = demo::fittedTextSize(cr, line.text, line.style, line.width, line.height);
    EXPECT_GE(size * line.shownHeight / line.pictureHeight, 12.0) << line.picture << ": " << line.text;
    EXPECT_GE(contrast(over(line.style.colour, line.style.alpha, line.backing), line.backing), 4.5)
        << line.picture << ": " << line.text;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

TEST(PicturesTest, EveryPictureIsWritten) {
  ScratchFolder folder;
  ASSERT_TRUE(demo::writePictures(folder.path().string()));
  for (const char* name : {"image-a", "image-b", "banner", "watermark", "cover", "home", "away"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.file(std::string(name) + ".png"))) << name;
  }
}

}  // namespace
}  // namespace otvtest
