#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "Platform/UI/Color.h"
#include "Platform/UI/ColorCairo.h"
#include "Platform/UI/Image.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
namespace {

Image solidImage(int width, int height, double r, double g, double b, double a,
                 cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  cairo_surface_t* surface = cairo_image_surface_create(format, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

TEST(ColorValue, SolidComponentsAreKeptUnclamped) {
  const Color color(1.5, -0.25, 0.5, 2.0);
  ASSERT_TRUE(color.components());
  EXPECT_EQ(*color.components(), (Rgba{1.5, -0.25, 0.5, 2.0}));
  EXPECT_FALSE(color.isPattern());
  EXPECT_FALSE(color.patternImage());
}

TEST(ColorValue, NamedAndWhiteLevelColours) {
  struct Case {
    Color color;
    Rgba expected;
  };
  const std::vector<Case> cases = {
      {Color(), {0, 0, 0, 0}},
      {Color::clear(), {0, 0, 0, 0}},
      {Color::black(), {0, 0, 0, 1}},
      {Color::white(), {1, 1, 1, 1}},
      {Color::gray(), {0.5, 0.5, 0.5, 1}},
      {Color::grey(), {0.5, 0.5, 0.5, 1}},
      {Color::darkGray(), {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}},
      {Color::red(), {1, 0, 0, 1}},
      {Color::white(0.25, 0.75), {0.25, 0.25, 0.25, 0.75}},
  };
  for (const auto& c : cases) EXPECT_EQ(*c.color.components(), c.expected);
}

TEST(ColorValue, PatternHasNoComponentsAndSharesItsImage) {
  const Image image = solidImage(2, 2, 1, 0, 0, 1);
  const Color pattern = Color::pattern(image);
  EXPECT_TRUE(pattern.isPattern());
  EXPECT_FALSE(pattern.components());
  ASSERT_TRUE(pattern.patternImage());
  EXPECT_EQ(pattern.patternImage()->surface(), image.surface());
  EXPECT_EQ(pattern, Color::pattern(image));
  EXPECT_NE(pattern, Color::pattern(solidImage(2, 2, 1, 0, 0, 1)));
}

TEST(ImageSurface, ReadsBackUnpremultipliedPixelsAndConvertsOtherFormats) {
  const Image translucent = solidImage(3, 2, 1, 0.5, 0, 0.5);
  EXPECT_EQ(translucent.pixelWidth(), 3);
  EXPECT_EQ(translucent.pixelHeight(), 2);
  auto pixel = translucent.pixelAt(2, 1);
  ASSERT_TRUE(pixel);
  EXPECT_NEAR(pixel->red, 255, 1);
  EXPECT_NEAR(pixel->green, 128, 2);
  EXPECT_EQ(pixel->blue, 0);
  EXPECT_NEAR(pixel->alpha, 128, 1);

  const Image rgb = solidImage(1, 1, 0, 0, 1, 1, CAIRO_FORMAT_RGB24);
  EXPECT_EQ(rgb.pixelAt(0, 0), (Pixel{0, 0, 255, 255}));

  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {3, 0}, {0, 2}}) {
    EXPECT_FALSE(translucent.pixelAt(x, y)) << x << "," << y;
  }
}

TEST(ImageSurface, BadSurfacesGiveAnEmptyImage) {
  cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 5);
  for (cairo_surface_t* surface : {static_cast<cairo_surface_t*>(nullptr), broken}) {
    const Image image(surface);
    EXPECT_TRUE(image.isEmpty());
    EXPECT_EQ(image.surface(), nullptr);
    EXPECT_FALSE(image.pixelAt(0, 0));
  }
  cairo_surface_destroy(broken);
}

TEST(ImageSurface, ScaleGivesSizeInPoints) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
  const Image image(surface, 2.0);
  cairo_surface_destroy(surface);
  EXPECT_EQ(image.size(), (Size{20, 10}));
  EXPECT_EQ(image.scale(), 2.0);
}

// Opaque only when every pixel is: one translucent pixel anywhere (the last one read included),
// an RGB24 source stays opaque through its ARGB32 copy, and an empty image hides nothing.
TEST(ImageSurface, IsOpaqueOnlyWhenEveryPixelIs) {
  struct Case {
    const char* name;
    cairo_format_t format;
    int translucentX;  // -1: none
    int translucentY;
    bool opaque;
  };
  const Case cases[] = {
      {"all opaque", CAIRO_FORMAT_ARGB32, -1, 0, true},
      {"first pixel translucent", CAIRO_FORMAT_ARGB32, 0, 0, false},
      {"last pixel translucent", CAIRO_FORMAT_ARGB32, 4, 2, false},
      {"RGB24", CAIRO_FORMAT_RGB24, -1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* surface = cairo_image_surface_create(c.format, 5, 3);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.3, 0.6, 0.9);
    cairo_paint(cr);
    if (c.translucentX >= 0) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, 1, 0, 0, 0.99);
      cairo_rectangle(cr, c.translucentX, c.translucentY, 1, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    const Image image(surface);
    cairo_surface_destroy(surface);
    EXPECT_EQ(image.isOpaque(), c.opaque);
    EXPECT_EQ(Image(image).isOpaque(), c.opaque) << "a copy shares the answer";
  }
  EXPECT_FALSE(Image(nullptr).isOpaque());
}

TEST(ImageGradient, RowsRunFromTheFirstStopToTheLast) {
  const std::vector<double> locations = {0, 1};
  const std::vector<Rgba> colors = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};  // the extra colour is unused
  auto image = Image::verticalGradient(10, 100, locations, colors);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixelWidth(), 10);
  EXPECT_EQ(image->pixelHeight(), 100);
  const Pixel top = *image->pixelAt(0, 0);
  const Pixel bottom = *image->pixelAt(0, 99);
  EXPECT_GE(top.red, 250);
  EXPECT_LE(top.blue, 5);
  EXPECT_LE(bottom.red, 5);
  EXPECT_GE(bottom.blue, 250);
  EXPECT_EQ(bottom.green, 0);
  for (int y : {0, 37, 99}) {
    for (int x = 1; x < 10; ++x) EXPECT_EQ(image->pixelAt(x, y), image->pixelAt(0, y)) << "row " << y;
  }
}

TEST(ImageGradient, EndColoursFillTheRowsOutsideTheLocations) {
  // Every row lies between the top and bottom edges, where the gradient starts and ends: the
  // first colour fills the rows above the first location, the last colour those below the last.
  const std::vector<double> locations = {0.25, 0.5};
  const std::vector<Rgba> colors = {{0, 1, 0, 1}, {0, 0, 1, 1}};
  auto image = Image::verticalGradient(4, 100, locations, colors);
  ASSERT_TRUE(image);
  const Pixel green{0, 255, 0, 255};
  const Pixel blue{0, 0, 255, 255};
  for (int y : {0, 10, 24}) EXPECT_EQ(image->pixelAt(0, y), green) << "row " << y;
  for (int y : {50, 60, 99}) EXPECT_EQ(image->pixelAt(0, y), blue) << "row " << y;
  const Pixel middle = *image->pixelAt(0, 37);
  EXPECT_NEAR(middle.green, 128, 8);
  EXPECT_NEAR(middle.blue, 128, 8);
}

TEST(ImageGradient, RefusesWhatCannotBeDrawn) {
  const std::vector<double> two = {0, 1};
  const std::vector<Rgba> oneColor = {{1, 0, 0, 1}};
  const std::vector<Rgba> twoColors = {{1, 0, 0, 1}, {0, 0, 0, 1}};
  struct Case {
    const char* name;
    int width, height;
    std::vector<double> locations;
    std::vector<Rgba> colors;
  };
  const std::vector<Case> cases = {
      {"zero width", 0, 10, two, twoColors},
      {"negative height", 10, -1, two, twoColors},
      {"no locations", 10, 10, {}, twoColors},
      {"fewer colours than locations", 10, 10, two, oneColor},
  };
  for (const auto& c : cases) EXPECT_FALSE(Image::verticalGradient(c.width, c.height, c.locations, c.colors)) << c.name;
}

TEST(ColorCairo, PatternTilesFromTheAreaTopLeft) {
  // A 2 x 1 tile: red then blue.
  cairo_surface_t* tileSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
  cairo_t* tileCr = cairo_create(tileSurface);
  cairo_set_source_rgb(tileCr, 1, 0, 0);
  cairo_rectangle(tileCr, 0, 0, 1, 1);
  cairo_fill(tileCr);
  cairo_set_source_rgb(tileCr, 0, 0, 1);
  cairo_rectangle(tileCr, 1, 0, 1, 1);
  cairo_fill(tileCr);
  cairo_destroy(tileCr);
  const Color pattern = Color::pattern(Image(tileSurface));
  cairo_surface_destroy(tileSurface);

  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 2);
  cairo_t* cr = cairo_create(target);
  setSourceColor(cr, pattern, Point{3, 0});
  cairo_rectangle(cr, 3, 0, 5, 2);
  cairo_fill(cr);
  cairo_destroy(cr);
  const Image painted(target);
  cairo_surface_destroy(target);

  const Pixel red{255, 0, 0, 255};
  const Pixel blue{0, 0, 255, 255};
  EXPECT_EQ(painted.pixelAt(2, 0)->alpha, 0);
  EXPECT_EQ(painted.pixelAt(3, 0), red);
  EXPECT_EQ(painted.pixelAt(4, 0), blue);
  EXPECT_EQ(painted.pixelAt(5, 1), red);
  EXPECT_EQ(painted.pixelAt(6, 1), blue);
}

}  // namespace
}  // namespace otvtest
