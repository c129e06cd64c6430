#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Extensions/Font+Extensions.h"
#include "Platform/Runtime/Log.h"
#include "support/ScratchFolder.h"
#include "support/TestFonts.h"

namespace otvtest {

using namespace otv;
namespace {

using platform::runtime::LogCapture;
using platform::ui::Font;

// The library's resource folder, pointed at a scratch folder for the test. Renamed copies of a
// system font give faces nobody else registers; a PostScript name has 14 characters.
class FontExtensions : public testing::Test {
 protected:
  FontExtensions() : resources_(folder_.path()) {}

  void addFont(const std::string& fileName, const std::string& postScriptName) {
    auto bytes = renamedFont(liberationMonoBytes(), postScriptName, "Otv Test Family");
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(writeFile(folder_.file(fileName + ".ttf"), *bytes));
  }
  long loadedCount(const std::string& name) { return std::count(loadedFonts().begin(), loadedFonts().end(), name); }

  ScratchFolder folder_;
  ScopedLibraryResources resources_;
};

TEST_F(FontExtensions, NoFamilyGivesArial) { EXPECT_EQ(getFont(std::nullopt, 14), Font("Arial", 14)); }

TEST_F(FontExtensions, FamilyLoadsItsFileOnceAndGivesTheFaceOfThatName) {
  ASSERT_NO_FATAL_FAILURE(addFont("OtvAbc-Regular", "OtvAbc-Regular"));
  EXPECT_EQ(getFont(" Otv Abc ", 20), Font("OtvAbc-Regular", 20));
  EXPECT_EQ(loadedCount("OtvAbc-Regular"), 1);

  // Later calls read no file: the name is in the list.
  std::filesystem::remove(folder_.file("OtvAbc-Regular.ttf"));
  EXPECT_EQ(getFont("OtvAbc", 12), Font("OtvAbc-Regular", 12));
  EXPECT_TRUE(loadFont("OtvAbc-Regular", platform::foundation::ResourceBundle("/nonexistent")));
  EXPECT_EQ(loadedCount("OtvAbc-Regular"), 1);
}

TEST_F(FontExtensions, FileWhoseFaceHasAnotherNameGivesNoFont) {
  ASSERT_NO_FATAL_FAILURE(addFont("OtvMis-Regular", "OtvZzz-Regular"));
  EXPECT_EQ(getFont("OtvMis", 20), std::nullopt);
  EXPECT_EQ(loadedCount("OtvMis-Regular"), 1);
}

TEST_F(FontExtensions, RefusedFileIsReportedEveryTime) {
  folder_.write("OtvBad-Regular.ttf", "not a font at all");
  LogCapture log;
  EXPECT_EQ(getFont("OtvBad", 15), Font("Arial", 15));
  EXPECT_EQ(getFont("OtvBad", 15), Font("Arial", 15));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Can't load data of the font: OtvBad-Regular",
                                                   "Can't load data of the font: OtvBad-Regular"}));
  EXPECT_EQ(loadedCount("OtvBad-Regular"), 0);
}

TEST_F(FontExtensions, UnreadableFileIsReportedWithTheReadError) {
  // A file that opens but cannot be read: this process's memory, whose first page is unmapped.
  std::filesystem::create_symlink("/proc/self/mem", folder_.file("OtvMem-Regular.ttf"));
  LogCapture log;
  EXPECT_EQ(getFont("OtvMem", 9), Font("Arial", 9));
  EXPECT_EQ(getFont("OtvMem", 9), Font("Arial", 9));
  ASSERT_EQ(log.lines().size(), 2u);
  for (const auto& line : log.lines()) {
    EXPECT_TRUE(line.starts_with("Unable to load data of the font: OtvMem-Regular, error: ")) << line;
    EXPECT_NE(line.find("Input/output error"), std::string::npos) << line;
  }
  EXPECT_EQ(loadedCount("OtvMem-Regular"), 0);
}

TEST_F(FontExtensions, MissingOrUnsafeFileNamesGiveArialSilently) {
  // A real font that a family must never reach: outside the resource folder, or behind a dot.
  std::filesystem::create_directory(folder_.file("inner"));
  ASSERT_NO_FATAL_FAILURE(addFont("inner/OtvOut-Regular", "OtvOut-Regular"));
  ASSERT_NO_FATAL_FAILURE(addFont("OtvDot.x-Regular", "OtvDot-Regular"));
  const std::vector<std::string> families = {
      "",                // "-Regular" has no file
      "Roboto-Regular",  // gets "-Regular" twice
      "Otv\tAbc",        // only blanks are removed
      "inner/OtvOut",
      "../inner/OtvOut",
      "OtvDot.x",
      "Otv Nothing",
  };
  LogCapture log;
  for (const auto& family : families) EXPECT_EQ(getFont(family, 11), Font("Arial", 11)) << family;
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(loadFont("OtvNothing-Regular", platform::foundation::ResourceBundle(folder_.path())));
}

}  // namespace
}  // namespace otvtest
