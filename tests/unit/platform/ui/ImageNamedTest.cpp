#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/UI/ImageNamed.h"
#include "Platform/UI/ImageRenderingMode.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
using platform::foundation::ResourceBundle;

TEST(ImageNamed, TheLibrarysIconsLoadFromItsResources) {
  struct Case {
    const char* name;
    ImageRenderingMode mode;
  };
  const Case cases[] = {
      {"ic_play_arrow_white", ImageRenderingMode::automatic},
      {"ic_pause_white", ImageRenderingMode::automatic},
      {"ic_stop_white", ImageRenderingMode::automatic},
      {"ic_clear_white", ImageRenderingMode::automatic},
      {"channel_offline", ImageRenderingMode::automatic},
      {"h2h_poll_close", ImageRenderingMode::automatic},
      {"h2h_poll_selected_check_template", ImageRenderingMode::alwaysTemplate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = imageNamed(c.name);
    ASSERT_TRUE(image.has_value());
    EXPECT_FALSE(image->isEmpty());
    EXPECT_EQ(renderingMode(*image), c.mode);
  }
  // The white icons are white where they are drawn.
  const auto stop = imageNamed("ic_stop_white");
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->pixelAt(24, 24), (Pixel{255, 255, 255, 255}));
  EXPECT_EQ(stop->pixelAt(1, 1)->alpha, 0);
}

TEST(ImageNamed, MissingOrUnreadableNamesGiveNoImage) {
  const auto folder = std::filesystem::temp_directory_path() / ("otv-images-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "broken.png") << "not a png";
  std::ofstream(folder.parent_path() / "outside.png") << "x";
  const ResourceBundle bundle(folder);

  EXPECT_EQ(imageNamed("nothing_here"), std::nullopt);
  EXPECT_EQ(imageNamed("broken", bundle), std::nullopt);
  EXPECT_EQ(imageNamed("../outside", bundle), std::nullopt);
  EXPECT_EQ(imageNamed("", bundle), std::nullopt);

  std::filesystem::remove_all(folder);
  std::filesystem::remove(folder.parent_path() / "outside.png");
}

}  // namespace otvtest
