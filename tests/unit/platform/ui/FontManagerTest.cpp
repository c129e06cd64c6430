#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/UI/FontManager.h"
#include "Platform/UI/PangoTextMeasurer.h"
#include "support/TestFonts.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
namespace {

TEST(FontManager, RegisteredFaceIsFoundByItsExactNameAndDrawnByPango) {
  const std::string name = "OtvMonoTest001";
  auto bytes = otvtest::renamedFont(otvtest::liberationMonoBytes(), name, "OtvMonoFamily01");
  ASSERT_TRUE(bytes);
  auto& fonts = FontManager::shared();
  const PangoTextMeasurer measurer;
  const Font font(name, 10);

  EXPECT_FALSE(fonts.font(name, 10));
  const double before = measurer.measure("iiii", font, TextMeasurer::kUnbounded).width;

  const FontRegistration registration = fonts.registerFont(*bytes);
  ASSERT_TRUE(registration.ok()) << registration.error;
  EXPECT_EQ(registration.postScriptName, name);
  EXPECT_TRUE(fonts.isRegistered(name));
  EXPECT_EQ(fonts.font(name, 12), Font(name, 12));
  EXPECT_FALSE(fonts.font("otvmonotest001", 12)) << "names match exactly";
  EXPECT_FALSE(fonts.font("OtvMonoTest00", 12));

  // A monospaced face advances 0.6 em per character; the fallback face drew narrow i's.
  const double after = measurer.measure("iiii", font, TextMeasurer::kUnbounded).width;
  EXPECT_NEAR(after, 24.0, 0.01);
  EXPECT_LT(before, after - 5);

  const FontRegistration again = fonts.registerFont(*bytes);
  EXPECT_FALSE(again.ok());
  EXPECT_NE(again.error.find("already registered"), std::string::npos) << again.error;
}

TEST(FontManager, RefusesBytesThatAreNotAFont) {
  const auto real = otvtest::liberationMonoBytes();
  ASSERT_GT(real.size(), 100u);
  const std::vector<std::vector<std::uint8_t>> refused = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      std::vector<std::uint8_t>(real.begin(), real.begin() + 100),
  };
  for (const auto& bytes : refused) {
    const FontRegistration registration = FontManager::shared().registerFont(bytes);
    EXPECT_FALSE(registration.ok()) << bytes.size();
    EXPECT_FALSE(registration.error.empty());
  }
}

TEST(FontManager, SystemFacesAndArialArePresent) {
  auto& fonts = FontManager::shared();
  EXPECT_TRUE(fonts.font("LiberationSans", 14));
  EXPECT_TRUE(fonts.font(Font::kSystemFontName, 17));
  EXPECT_EQ(fonts.font("Arial", 14), Font("Arial", 14));
  EXPECT_FALSE(fonts.font("liberationsans", 14));
  EXPECT_FALSE(fonts.font("NoSuchFace-Regular", 14));
  EXPECT_FALSE(fonts.font("", 14));
  EXPECT_EQ(fonts.face("LiberationSans")->family, "Liberation Sans");
}

TEST(FontManager, BoldSystemFontIsTheSystemFamilysBoldFace) {
  const Font bold = Font::boldSystemFont(15);
  EXPECT_EQ(bold, Font("LiberationSans-Bold", 15));
  EXPECT_EQ(FontManager::shared().font(bold.postScriptName(), 15), bold);
  EXPECT_EQ(FontManager::shared().face(bold.postScriptName()), (FontFace{"Liberation Sans", 700, 0, 100}));

  const PangoTextMeasurer measurer;
  const double regular = measurer.measure("LIVE", Font::systemFont(15), TextMeasurer::kUnbounded).width;
  EXPECT_GT(measurer.measure("LIVE", bold, TextMeasurer::kUnbounded).width, regular);
}

TEST(FontManager, FacesAreAskedForByFamilyAndStyle) {
  struct Case {
    const char* name;
    FontFace face;
  };
  const std::vector<Case> cases = {
      {"LiberationSans", {"Liberation Sans", 400, 0, 100}},
      {"LiberationSans-Bold", {"Liberation Sans", 700, 0, 100}},
      {"LiberationSerif-Italic", {"Liberation Serif", 400, 1, 100}},
      {"LiberationMono-BoldItalic", {"Liberation Mono", 700, 1, 100}},
  };
  for (const auto& c : cases) EXPECT_EQ(FontManager::shared().face(c.name), c.face) << c.name;

  // Pango draws the face named, not just its family: bold i's are wider.
  const PangoTextMeasurer measurer;
  const double regular = measurer.measure("iiii", Font("LiberationSans", 20), TextMeasurer::kUnbounded).width;
  const double bold = measurer.measure("iiii", Font("LiberationSans-Bold", 20), TextMeasurer::kUnbounded).width;
  EXPECT_NEAR(regular, 4 * 20 * 455 / 2048.0, 0.01);
  EXPECT_NEAR(bold, 4 * 20 * 569 / 2048.0, 0.01);
}

}  // namespace
}  // namespace otvtest
