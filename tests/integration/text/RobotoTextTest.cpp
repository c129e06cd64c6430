/*
 * Checks text measured by PangoTextMeasurer with the bundled Roboto fonts against FreeType's
 * reading of the same files and against Pango layouts. withFace opens the first face of a file
 * with FreeType, runs a callback, and frees both face and library; advanceOf and postScriptNameOf
 * read one value each through it. The suite's set-up requires the resource bundle to find
 * Roboto-Regular.ttf. The tests cover file names against PostScript names, the families that
 * getFont maps, unrounded widths, wrapping, and layouts that match measurement.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Extensions/Font+Extensions.h"
#include "Extensions/String+Extensions.h"
#include "Platform/Foundation/ResourceBundle.h"
#include "Platform/UI/PangoText.h"
#include "Platform/UI/PangoTextMeasurer.h"

namespace otv {
namespace {

using platform::foundation::ResourceBundle;
using platform::ui::Font;
using platform::ui::PangoTextMeasurer;
using platform::ui::TextMeasurer;

// Runs `use` on the first face of a font file, if FreeType can open it.
template <class Use>
void withFace(const std::string& fontFile, Use use) {
  FT_Library library = nullptr;
  // If FreeType cannot start, use never runs and callers keep their defaults: an advance of 0 or
  // an empty name.
  if (FT_Init_FreeType(&library) != 0) return;
  FT_Face face = nullptr;
  // A file that FreeType cannot open skips use, but the library is still freed.
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) {
    use(face);
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
}

// The unhinted advance of one character, in pixels at `size`.
double advanceOf(const std::string& fontFile, char character, double size) {
  double advance = 0;
  withFace(fontFile, [&](FT_Face face) {
    // FT_LOAD_NO_SCALE keeps the advance in unhinted font units; the next line scales it to
    // pixels, so 1024 units in a 2048-unit em at size 20 give 10 px.
    FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_NO_SCALE);
    advance = double(face->glyph->advance.x) * size / face->units_per_EM;
  });
  return advance;
}

std::string postScriptNameOf(const std::string& fontFile) {
  std::string name;
  withFace(fontFile, [&](FT_Face face) {
    // A face with no PostScript name leaves the result empty, which fails the name comparison.
    if (const char* psName = FT_Get_Postscript_Name(face)) name = psName;
  });
  return name;
}

class RobotoText : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The resource folder of the build, where the font files were copied.
    ASSERT_TRUE(ResourceBundle::library().pathForResource("Roboto-Regular", "ttf"))
        << "OTV_RESOURCES_DIR must point at the build's resource folder";
  }
  const PangoTextMeasurer measurer_{};
};

TEST_F(RobotoText, ResourceFilesHoldFacesNamedLikeThem) {
  // Each resource file must hold a face whose PostScript name equals the file's base name.
  for (const std::string name : {"Roboto-Regular", "RobotoCondensed-Regular"}) {
    const auto path = ResourceBundle::library().pathForResource(name, "ttf");
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(postScriptNameOf(path->string()), name);
  }
}

TEST_F(RobotoText, FamiliesLoadTheLibraryFonts) {
  EXPECT_EQ(getFont("Roboto", 20), Font("Roboto-Regular", 20));
  EXPECT_EQ(getFont("Roboto Condensed", 20), Font("RobotoCondensed-Regular", 20));
  const Font roboto("Roboto-Regular", 20);
  const Font condensed("RobotoCondensed-Regular", 20);
  // The condensed face must measure narrower for the same text, which shows that the two families
  // load different fonts.
  EXPECT_LT(measurer_.measure("Condensed text", condensed, TextMeasurer::kUnbounded).width,
            measurer_.measure("Condensed text", roboto, TextMeasurer::kUnbounded).width);
}

TEST_F(RobotoText, WidthsAreTheFontsUnroundedAdvances) {
  ASSERT_TRUE(getFont("Roboto", 20));
  const std::string file = ResourceBundle::library().pathForResource("Roboto-Regular", "ttf")->string();
  const Font font("Roboto-Regular", 20);
  for (double size : {20.0, 13.0, 9.5}) {
    const double expected = 4 * advanceOf(file, '0', size);  // digits have no kerning
    const auto measured = measurer_.measure("0000", font.withSize(size), TextMeasurer::kUnbounded);
    // Allows 0.01 px in total across the four digits.
    EXPECT_NEAR(measured.width, expected, 0.01) << size;
    EXPECT_NEAR(measured.height, measurer_.lineHeight(font.withSize(size)), 1e-9) << size;
  }
  const double width = measurer_.measure("Hello, world", font, TextMeasurer::kUnbounded).width;
  // A whole-pixel width here would mean the measurer rounds its results.
  EXPECT_NE(width, std::round(width)) << "widths are not rounded to whole pixels";
}

TEST_F(RobotoText, WrapsAtTheWidthWithUnboundedHeight) {
  ASSERT_TRUE(getFont("Roboto", 17));
  const Font font("Roboto-Regular", 17);
  const double line = measurer_.lineHeight(font);
  EXPECT_GT(line, 17);
  // At size 17 the line height must fall between 17 and 25.5.
  EXPECT_LT(line, 17 * 1.5);

  const std::string sentence = "The quick brown fox jumps over the lazy dog again and again";
  const auto oneLine = measurer_.measure(sentence, font, TextMeasurer::kUnbounded);
  EXPECT_EQ(oneLine.height, line);
  const auto wrapped = measurer_.measure(sentence, font, 120);
  EXPECT_LE(wrapped.width, 120);
  const double lines = wrapped.height / line;
  // The wrapped height must be a whole number of lines, and there must be at least as many lines
  // as the unbounded width divided by 120, rounded up.
  EXPECT_NEAR(lines, std::round(lines), 1e-9);
  EXPECT_GE(lines, std::ceil(oneLine.width / 120));

  std::string tall;
  for (int i = 0; i < 40; ++i) tall += "line\n";
  tall += "end";
  // Forty newlines make 41 lines; the height has no cap, so none of them are cut off.
  EXPECT_NEAR(measurer_.measure(tall, font, 300).height, 41 * line, 1e-6);

  // A word longer than the width breaks between characters.
  const auto word = measurer_.measure("Supercalifragilisticexpialidocious", font, 60);
  EXPECT_LE(word.width, 60);
  // At 60 px the word needs more than two lines, so it must break between characters.
  EXPECT_GT(word.height, 2 * line);

  // The string extension must give exactly the measurer's result for the same width.
  EXPECT_EQ(sizeWithConstrainedWidth(sentence, 120, font), wrapped);
}

TEST_F(RobotoText, LayoutsDrawExactlyWhatWasMeasured) {
  ASSERT_TRUE(getFont("Roboto", 15));
  const Font font("Roboto-Regular", 15);
  const std::string text = "Vote now for the team you think will win tonight";
  PangoLayout* layout = platform::ui::newTextLayout(text, font, 140.0);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const auto measured = measurer_.measure(text, font, 140);
  // Pango extents are in Pango units, so dividing by PANGO_SCALE gives pixels to compare with the
  // measured size.
  EXPECT_NEAR(double(logical.width) / PANGO_SCALE, measured.width, 1e-9);
  EXPECT_NEAR(double(logical.height) / PANGO_SCALE, measured.height, 1e-6);
  // The layout comes from newTextLayout and is released here by dropping its reference.
  g_object_unref(layout);
}

}  // namespace
}  // namespace otv
