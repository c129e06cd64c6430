#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewFactory.h"
#include "Services/OverlayEngine/Overlays/HeadToHeadPoll/OTVHeadToHeadPollOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVOverlayViewFactory;

otv::OTVOverlay typed(std::optional<std::string> type) {
  otv::OTVOverlay overlay = record(hotspot({0, 0}, {10, 10}));
  overlay.type = std::move(type);
  return overlay;
}

otv::OTVContainer frame() {
  otv::OTVContainer container;
  container.width = 1920;
  container.height = 1080;
  return container;
}

class OverlayViewFactoryTest : public OverlayFixture {};

TEST_F(OverlayViewFactoryTest, ImageBannerAndPollRecordsGetTheirViewsHoldingRecordAndFrame) {
  auto image = OTVOverlayViewFactory::createOverlayView(typed("Image"), frame());
  auto banner = OTVOverlayViewFactory::createOverlayView(typed("Banner"), frame());
  auto poll = OTVOverlayViewFactory::createOverlayView(typed("Head-to-Head Poll"), frame());
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVHeadToHeadPollOverlayView>(poll), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<otv::OTVImageOverlayView>(poll), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<otv::OTVImageOverlayView>(image), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<otv::OTVBannerOverlayView>(image), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<otv::OTVBannerOverlayView>(banner), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<otv::OTVImageOverlayView>(banner), nullptr) << "a banner is an image overlay";
  for (const auto& view : {image, banner, poll}) {
    EXPECT_EQ(view->overlay(), typed(view == image ? "Image" : view == banner ? "Banner" : "Head-to-Head Poll"));
    EXPECT_EQ(view->container(), frame());
    EXPECT_EQ(view->getState(), otv::OTVOverlayState::unknown);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->frame(), platform::ui::Rect());
    EXPECT_EQ(view->delegate(), nullptr);
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OverlayViewFactoryTest, TypesWithoutAViewGiveNone) {
  for (const auto& type : {std::optional<std::string>("Twitter Feed"), std::optional<std::string>("image"),
                           std::optional<std::string>("BANNER"), std::optional<std::string>("Quiz"),
                           std::optional<std::string>()}) {
    EXPECT_EQ(OTVOverlayViewFactory::createOverlayView(typed(type), frame()), nullptr) << type.value_or("(none)");
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(OverlayViewFactoryTest, EveryCallMakesANewView) {
  auto first = OTVOverlayViewFactory::createOverlayView(typed("Image"), frame());
  auto second = OTVOverlayViewFactory::createOverlayView(typed("Image"), frame());
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace otvtest
