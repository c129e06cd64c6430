#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/AutoresizingMask.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlaysContainerView.h"
#include "support/ColourBarsScreen.h"
#include "support/GoldenImage.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayView;
using platform::render::Renderer;
using platform::ui::Color;
using platform::ui::Image;
using platform::ui::Pixel;
using platform::ui::Rect;
using platform::ui::View;

// A 320 x 180 player: a video frame of four vertical colour bars, the overlays container on top.
class OverlayRenderingTest : public OverlayFixture {
 protected:
  std::shared_ptr<View> screen;
  std::shared_ptr<otv::OTVOverlaysContainerView> overlays =
      std::make_shared<otv::OTVOverlaysContainerView>(Rect(0, 0, 320, 180));

  void SetUp() override {
    screen = colourBarsScreen(overlays);
    ASSERT_TRUE(screen);
  }

  /// An overlay view in the container with `properties` on a hotspot at `position` sized 40 % x
  /// 30 %, showing an orange card with a white border over its whole bounds; started at once.
  std::shared_ptr<OTVOverlayView> startOverlay(platform::ui::Point position, const HotspotProperties& properties) {
    auto view = std::make_shared<OTVOverlayView>(record(hotspot(position, {40, 30}, properties)), otv::OTVContainer());
    overlays->addSubview(view);
    view->start(0);
    auto card = std::make_shared<View>(view->bounds());
    card->setBackgroundColor(Color(1.0, 0.55, 0.1));
    card->setCornerRadius(8);
    card->setBorderWidth(3);
    card->setBorderColor(Color::white());
    card->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                              platform::ui::AutoresizingMask::flexibleHeight);
    view->addSubview(card);
    return view;
  }

  Image render() {
    auto image = Renderer::render(*screen, 320, 180);
    EXPECT_TRUE(image);
    return image.value_or(Image(nullptr));
  }

  void TearDown() override {
    for (const auto& view : overlays->subviews()) platform::animation::removeAllAnimations(*view);
  }
};

TEST_F(OverlayRenderingTest, OverlayHalfwayThroughItsFadeIn) {
  // 5 %, 10 % of 320 x 180, 40 % x 30 % in size.
  auto view = startOverlay({5, 10}, HotspotProperties{.enter = "fade_in", .opacity = 90});
  loop->advance(0.5);
  const auto shown = view->presentation();
  EXPECT_EQ(shown.frame, Rect(16, 18, 128, 54));
  // Halfway through the ease-in-ease-out curve: half of the 0.9 opacity.
  EXPECT_NEAR(shown.alpha, 0.45, 1e-6);
  const Image image = render();
  EXPECT_PRED2([](Pixel a, Pixel b) { return a == b; }, *image.pixelAt(300, 170), (Pixel{128, 128, 128, 255}))
      << "the video outside the overlay";
  EXPECT_TRUE(matchesGolden(image, "overlay_mid_fade"));
}

TEST_F(OverlayRenderingTest, OverlayHalfwayThroughItsSlideFromTheRight) {
  auto view = startOverlay({55, 60}, HotspotProperties{.enter = "slide_from_right", .opacity = 100});
  EXPECT_EQ(view->frame(), Rect(176, 108, 128, 54));
  loop->advance(0.5);
  // From x 320 (the container's right edge) to 176, halfway along the curve.
  const Rect shown = view->presentation().frame;
  EXPECT_NEAR(shown.minX(), 248, 1e-4);
  EXPECT_EQ(shown.minY(), 108);
  EXPECT_EQ(shown.size, view->frame().size);
  EXPECT_TRUE(matchesGolden(render(), "overlay_mid_slide"));
}

}  // namespace
}  // namespace otvtest
