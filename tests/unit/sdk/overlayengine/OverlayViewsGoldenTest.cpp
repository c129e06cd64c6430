#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/Image.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "support/ColourBarsScreen.h"
#include "support/GoldenImage.h"
#include "unit/sdk/overlayengine/EngineFixture.h"

namespace otvtest {
namespace {

using platform::render::Renderer;
using platform::ui::Image;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::Rgba;
using platform::ui::View;

// A 320 x 180 player: a video frame of four vertical colour bars under the overlays layer, on
// which an engine shows records as the player plays.
class OverlayViewsGoldenTest : public EngineFixture {
 protected:
  std::shared_ptr<View> screen;
  std::shared_ptr<View> overlaysLayer = std::make_shared<View>(Rect(0, 0, 320, 180));
  std::shared_ptr<otv::OTVOverlayEngine> layerEngine = std::make_shared<otv::OTVOverlayEngine>(overlaysLayer);

  void SetUp() override {
    EngineFixture::SetUp();
    screen = colourBarsScreen(overlaysLayer);
    ASSERT_TRUE(screen);
    layerEngine->prepare(timelineChannel());
  }

  void TearDown() override {
    for (const auto& view : layerEngine->overlaysContainerView()->subviews()) platform::animation::removeAllAnimations(*view);
    EngineFixture::TearDown();
  }

  /// Plays, lets the image loader deliver `picture` to every image view and renders the screen.
  Image playAndRender(const Image& picture) {
    layerEngine->playerView(*player, otv::OTVPlayerState::playing);
    for (const auto& request : env.images().requests()) {
      if (auto view = request.view.lock()) env.images().deliver(*view, picture);
    }
    screen->layoutIfNeeded();
    auto image = Renderer::render(*screen, 320, 180);
    EXPECT_TRUE(image);
    return image.value_or(Image(nullptr));
  }

  /// A 64 x 36 picture fading from yellow at the top to magenta at the bottom.
  static Image picture() {
    const double locations[] = {0, 1};
    const Rgba colors[] = {{1, 0.85, 0.1, 1}, {0.8, 0.1, 0.7, 1}};
    return *Image::verticalGradient(64, 36, locations, colors);
  }
};

TEST_F(OverlayViewsGoldenTest, AnImageOverlayStretchesItsPictureOverItsArea) {
  // 10 %, 20 % of 320 x 180, 30 % x 40 % in size: (32, 36, 96, 72).
  layerEngine->addOverlayView(overlayRecord("img", {.href = "http://shop.test/"}));
  const Image image = playAndRender(picture());
  EXPECT_EQ(layerEngine->getOverlayView("img")->frame(), Rect(32, 36, 96, 72));
  EXPECT_EQ(*image.pixelAt(300, 170), (Pixel{128, 128, 128, 255})) << "the video outside the overlay";
  EXPECT_TRUE(matchesGolden(image, "image_overlay"));
}

TEST_F(OverlayViewsGoldenTest, ABannerShowsItsCloseButtonWithItsTextInsideTheTopRightCorner) {
  otv::OTVOverlay record = overlayRecord("banner", {.type = "Banner"});
  auto& spot = record.data->hotspots->front();
  spot.position = {20, 55};
  spot.size = {60, 30};
  otv::OTVBannerOverlayDataHotspotDismiss dismiss;
  dismiss.enable = true;
  dismiss.position = otv::OTVBannerOverlayDataHotspotDismissPosition::rightTop;
  dismiss.stradling = otv::OTVBannerOverlayDataHotspotDismissStradling::inside;
  dismiss.style = otv::OTVBannerOverlayDataHotspotDismissStyle::iconWithText;
  spot.dismiss = dismiss;
  layerEngine->addOverlayView(record);
  const Image image = playAndRender(picture());
  auto banner = std::dynamic_pointer_cast<otv::OTVBannerOverlayView>(layerEngine->getOverlayView("banner"));
  ASSERT_NE(banner, nullptr);
  // 20 %, 55 % of 320 x 180, 60 % x 30 %: (64, 99, 192, 54); the button 40 x 16 in its corner.
  EXPECT_EQ(banner->frame(), Rect(64, 99, 192, 54));
  EXPECT_EQ(banner->closeButton()->frame(), Rect(152, 0, 40, 16));
  EXPECT_FALSE(banner->closeButton()->isHidden());
  EXPECT_EQ(banner->closeButton()->imageView()->frame(), Rect(0, 0, 14, 16)) << "the cross inside the button";
  EXPECT_EQ(*image.pixelAt(64 + 170, 99), (Pixel{255, 255, 255, 255})) << "the top of the button's white border";
  EXPECT_EQ(*image.pixelAt(64 + 170, 99 + 14), (Pixel{0, 0, 0, 255})) << "its black background";
  EXPECT_TRUE(matchesGolden(image, "banner_overlay"));
}

}  // namespace
}  // namespace otvtest
