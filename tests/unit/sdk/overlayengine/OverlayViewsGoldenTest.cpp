#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Platform/UI/Image.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "support/GoldenImage.h"
#include "unit/sdk/overlayengine/EngineFixture.h"

namespace otvtest {
namespace {

using platform::render::Renderer;
using platform::render::VideoLayerView;
using platform::ui::Color;
using platform::ui::Image;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::Rgba;
using platform::ui::View;

// A 320 x 180 player: a video frame of four vertical colour bars under the overlays layer, on
// which an engine shows records as the player plays.
class OverlayViewsGoldenTest : public EngineFixture {
 protected:
  std::shared_ptr<View> screen = std::make_shared<View>(Rect(0, 0, 320, 180));
  std::shared_ptr<View> overlaysLayer = std::make_shared<View>(Rect(0, 0, 320, 180));
  std::shared_ptr<otv::OTVOverlayEngine> layerEngine = std::make_shared<otv::OTVOverlayEngine>(overlaysLayer);

  void SetUp() override {
    EngineFixture::SetUp();
    screen->setBackgroundColor(Color::black());
    auto video = std::make_shared<VideoLayerView>(Rect(0, 0, 320, 180));
    screen->addSubview(video);
    screen->addSubview(overlaysLayer);
    // 16 x 9 BGRx: blue, green, red and grey bars, four pixels wide each.
    const std::uint8_t bars[4][3] = {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}, {128, 128, 128}};
    std::vector<std::uint8_t> frame(16 * 9 * 4, 0);
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 16; ++x) {
        std::uint8_t* p = &frame[(y * 16 + x) * 4];
        p[0] = bars[x / 4][0], p[1] = bars[x / 4][1], p[2] = bars[x / 4][2];
      }
    }
    ASSERT_TRUE(video->pushFrame(16, 9, 16 * 4, frame.data()));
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
  EXPECT_EQ(*image.pixelAt(64 + 170, 99), (Pixel{255, 255, 255, 255})) << "the top of the button's white border";
  EXPECT_EQ(*image.pixelAt(64 + 170, 99 + 14), (Pixel{0, 0, 0, 255})) << "its black background";
  EXPECT_TRUE(matchesGolden(image, "banner_overlay"));
}

}  // namespace
}  // namespace otvtest
