#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/AutoresizingMask.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/SendTap.h"
#include "Services/OverlayEngine/Overlays/OTVImageOverlayView.h"
#include "Services/OverlayEngine/Overlays/OTVTwitterOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using platform::ui::Rect;

/// A hotspot at 10 %, 5 % sized 25 % x 25 % (frame (40, 10, 100, 50) in the 400 x 200
/// container) with the given image assets; none given means no assets at all.
otv::OTVOverlayDataHotspot pictured(std::optional<std::vector<std::optional<std::string>>> urls,
                                    const HotspotProperties& properties = {}) {
  auto spot = hotspot({10, 5}, {25, 25}, properties);
  if (!urls) return spot;
  otv::OTVOverlayDataHotspotAssets assets;
  std::vector<otv::OTVOverlayDataHotspotAssetImage> images;
  for (const auto& url : *urls) {
    otv::OTVOverlayDataHotspotAssetImage image;
    image.url = url;
    images.push_back(image);
  }
  assets.images = images;
  spot.assets = assets;
  return spot;
}

// The image and the Twitter-feed overlay views draw alike; each test runs on both.
template <class V>
class PictureOverlayViewTest : public OverlayFixture {};

using PictureViews = testing::Types<otv::OTVImageOverlayView, otv::OTVTwitterOverlayView>;
TYPED_TEST_SUITE(PictureOverlayViewTest, PictureViews);

TYPED_TEST(PictureOverlayViewTest, TheFirstStartAddsAnImageViewOverTheBoundsLoadingTheFirstImage) {
  auto view = this->template makeView<TypeParam>(
      record(pictured(std::vector<std::optional<std::string>>{"http://img.test/a.png", "http://img.test/b.png"})));
  EXPECT_EQ(view->imageView(), nullptr);
  view->start(0);
  const auto& picture = view->imageView();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(view->subviews().back(), picture);
  EXPECT_EQ(picture->frame(), Rect(0, 0, 100, 50));
  EXPECT_EQ(picture->contentMode(), platform::ui::ViewContentMode::scaleToFill);
  EXPECT_TRUE(picture->isUserInteractionEnabled());
  EXPECT_EQ(picture->autoresizingMask(),
            platform::ui::AutoresizingMask::flexibleWidth | platform::ui::AutoresizingMask::flexibleHeight);
  const auto& requests = this->env.images().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url->toString(), "http://img.test/a.png");
  EXPECT_FALSE(requests[0].hasCompletion);

  const auto delivered = platform::ui::Image::verticalGradient(
      4, 4, std::vector<double>{0, 1}, std::vector<platform::ui::Rgba>{{1, 0, 0, 1}, {0, 0, 1, 1}});
  ASSERT_TRUE(this->env.images().deliver(*picture, *delivered));
  EXPECT_EQ(picture->image(), delivered);
}

TYPED_TEST(PictureOverlayViewTest, WithoutAUsableAddressTheImageViewIsMadeButStaysEmpty) {
  using Urls = std::optional<std::vector<std::optional<std::string>>>;
  const Urls cases[] = {std::nullopt, Urls(std::in_place), Urls(std::vector<std::optional<std::string>>{std::nullopt}),
                        Urls(std::vector<std::optional<std::string>>{"http://bad host/x.png"})};
  for (const auto& urls : cases) {
    auto view = this->template makeView<TypeParam>(record(pictured(urls)));
    view->start(0);
    ASSERT_NE(view->imageView(), nullptr);
    EXPECT_FALSE(this->env.images().requests().back().url);
    EXPECT_FALSE(view->imageView()->image());
  }
}

TYPED_TEST(PictureOverlayViewTest, AStartAfterAnExitKeepsTheOneImageViewAndLoadsNothingAgain) {
  auto view = this->template makeView<TypeParam>(
      record(pictured(std::vector<std::optional<std::string>>{"http://img.test/a.png"})));
  view->start(0);
  auto picture = view->imageView();
  view->setState(otv::OTVOverlayState::exit);
  EXPECT_EQ(view->getState(), otv::OTVOverlayState::unknown);
  view->start(5);
  EXPECT_EQ(view->getState(), otv::OTVOverlayState::idle);
  EXPECT_EQ(view->imageView(), picture);
  EXPECT_EQ(view->subviews().size(), 1u);
  EXPECT_EQ(this->env.images().requests().size(), 1u);
  EXPECT_EQ(picture->frame(), view->bounds());
}

TYPED_TEST(PictureOverlayViewTest, AResizedContainerRefitsTheImageViewAlsoWhileAnimating) {
  auto view = this->template makeView<TypeParam>(
      record(pictured(std::vector<std::optional<std::string>>{"http://img.test/a.png"}, {.enter = "fade_in"})));
  view->start(0);
  ASSERT_TRUE(view->isAnimating());
  view->imageView()->setFrame(Rect(1, 1, 1, 1));
  view->updateRect(Rect(0, 0, 800, 400));
  EXPECT_EQ(view->frame(), Rect(40, 10, 100, 50)) << "kept while animating";
  EXPECT_EQ(view->imageView()->frame(), Rect(0, 0, 100, 50));
  this->loop->advance(1.0);
  view->updateRect(Rect(0, 0, 800, 400));
  EXPECT_EQ(view->frame(), Rect(80, 20, 200, 100));
  EXPECT_EQ(view->imageView()->frame(), view->bounds());
}

TYPED_TEST(PictureOverlayViewTest, WithoutADefaultHotspotNoImageViewIsMade) {
  otv::OTVOverlay overlay = record(pictured(std::nullopt));
  overlay.data->hotspotIndex = 3;
  auto view = this->template makeView<TypeParam>(overlay);
  view->start(0);
  EXPECT_EQ(view->imageView(), nullptr);
  EXPECT_TRUE(this->env.images().requests().empty());
}

TYPED_TEST(PictureOverlayViewTest, ATapOnThePictureReachesTheOverlaysRecogniser) {
  auto view = this->template makeView<TypeParam>(record(
      pictured(std::vector<std::optional<std::string>>{"http://img.test/a.png"}, {.href = "http://shop.test/"})));
  view->start(0);
  EXPECT_EQ(platform::ui::sendTap(*this->container, {60, 30}), view);
  EXPECT_EQ(this->reports->back(), "open http://shop.test/ idle");
}

}  // namespace
}  // namespace otvtest
