#include "support/GoldenImage.h"

#include <cairo.h>

#include <cstdlib>
#include <filesystem>

#include "Platform/Render/Renderer.h"

namespace otvtest {

testing::AssertionResult matchesGolden(const platform::ui::Image& image, const std::string& name) {
  using platform::render::Renderer;
  using platform::ui::Image;
  using platform::ui::Pixel;
  const std::string path = std::string(OTV_TEST_FIXTURES_DIR) + "/golden/" + name + ".png";
  const char* update = std::getenv("OTV_UPDATE_GOLDENS");
  if (update != nullptr && std::string(update) == "1") {
    if (!Renderer::writePng(image, path)) return testing::AssertionFailure() << "could not write " << path;
    return testing::AssertionSuccess();
  }
  cairo_surface_t* golden = cairo_image_surface_create_from_png(path.c_str());
  Image expected(golden);
  cairo_surface_destroy(golden);
  if (expected.isEmpty()) {
    return testing::AssertionFailure() << "no golden " << path << " (run with OTV_UPDATE_GOLDENS=1 to make it)";
  }
  if (expected.pixelWidth() != image.pixelWidth() || expected.pixelHeight() != image.pixelHeight()) {
    return testing::AssertionFailure() << name << ": size differs from the golden";
  }
  int differing = 0;
  std::string first;
  for (int y = 0; y < image.pixelHeight(); ++y) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      Pixel a = *image.pixelAt(x, y), b = *expected.pixelAt(x, y);
      if (std::abs(a.red - b.red) > kGoldenChannelTolerance || std::abs(a.green - b.green) > kGoldenChannelTolerance ||
          std::abs(a.blue - b.blue) > kGoldenChannelTolerance || std::abs(a.alpha - b.alpha) > kGoldenChannelTolerance) {
        if (differing++ == 0) first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  if (differing > 0) {
    const std::string actual = std::filesystem::temp_directory_path().string() + "/" + name + ".actual.png";
    Renderer::writePng(image, actual);
    return testing::AssertionFailure() << name << ": " << differing << " pixels differ, first at " << first
                                       << "; rendered image in " << actual;
  }
  return testing::AssertionSuccess();
}

}  // namespace otvtest
