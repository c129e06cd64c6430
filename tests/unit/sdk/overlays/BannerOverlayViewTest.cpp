#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/AutoresizingMask.h"
#include "Platform/UI/SendTap.h"
#include "Services/OverlayEngine/Overlays/OTVBannerOverlayView.h"
#include "unit/sdk/overlays/OverlayFixture.h"

namespace otvtest {
namespace {

using otv::OTVBannerOverlayDataHotspotDismiss;
using otv::OTVBannerOverlayView;
using otv::OTVOverlayState;
using platform::ui::Rect;
using Position = otv::OTVBannerOverlayDataHotspotDismissPosition;
using Stradling = otv::OTVBannerOverlayDataHotspotDismissStradling;
using Style = otv::OTVBannerOverlayDataHotspotDismissStyle;

/// Dismiss settings as a record carries them.
OTVBannerOverlayDataHotspotDismiss dismiss(std::optional<Position> position, std::optional<Stradling> stradling,
                                           std::optional<Style> style, bool enable = true) {
  OTVBannerOverlayDataHotspotDismiss settings;
  settings.position = position;
  settings.stradling = stradling;
  settings.style = style;
  settings.enable = enable;
  return settings;
}

/// A banner record whose hotspot lies at 10 %, 20 % and measures 75 % x 50 %: 300 x 100 in the
/// 400 x 200 container, at (40, 40).
otv::OTVOverlay banner(std::optional<OTVBannerOverlayDataHotspotDismiss> settings, const HotspotProperties& properties = {}) {
  auto spot = hotspot({10, 20}, {75, 50}, properties);
  spot.dismiss = settings;
  otv::OTVOverlayDataHotspotAssetImage image;
  image.url = "http://img.test/banner.png";
  otv::OTVOverlayDataHotspotAssets assets;
  assets.images = std::vector<otv::OTVOverlayDataHotspotAssetImage>{image};
  spot.assets = assets;
  otv::OTVOverlay overlay = record(spot);
  overlay.type = "Banner";
  return overlay;
}

class BannerOverlayViewTest : public OverlayFixture {
 protected:
  std::shared_ptr<OTVBannerOverlayView> started(std::optional<OTVBannerOverlayDataHotspotDismiss> settings,
                                                const HotspotProperties& properties = {}) {
    auto view = makeView<OTVBannerOverlayView>(banner(settings, properties));
    view->start(0);
    return view;
  }
};

TEST_F(BannerOverlayViewTest, CloseButtonFramesOnA300By100Banner) {
  struct Case {
    std::optional<Position> position;
    std::optional<Stradling> stradling;
    std::optional<Style> style;
    Rect frame;
  };
  const double W = 300, H = 100;
  const Case cases[] = {
      {Position::rightTop, Stradling::inside, Style::icon, Rect(284, 0, 16, 16)},
      {Position::rightTop, Stradling::inside, Style::iconWithText, Rect(260, 0, 40, 16)},
      {Position::rightTop, Stradling::default1, Style::icon, Rect(292, -8, 16, 16)},
      {Position::rightTop, std::nullopt, Style::icon, Rect(292, -8, 16, 16)},
      {Position::rightTop, Stradling::outsideHorizontal, Style::icon, Rect(300, 0, 16, 16)},
      {Position::rightTop, Stradling::outsideVertical, Style::icon, Rect(284, -16, 16, 16)},
      {Position::centerBottom, Stradling::outsideVertical, Style::iconWithText, Rect(130, 100, 40, 16)},
      {Position::centerBottom, Stradling::outsideHorizontal, Style::iconWithText, Rect(130, 100, 40, 16)},
      {Position::leftMiddle, Stradling::outsideHorizontal, Style::icon, Rect(-16, 42, 16, 16)},
      {std::nullopt, Stradling::inside, Style::icon, Rect(-8, -8, 16, 16)},
      {std::nullopt, Stradling::outsideVertical, std::nullopt, Rect(-8, -8, 16, 16)},
      {std::nullopt, std::nullopt, Style::iconWithText, Rect(-20, -8, 40, 16)},
      // Every anchor with every stradling, for the icon.
      {Position::centerTop, std::nullopt, Style::icon, Rect(W / 2 - 8, -8, 16, 16)},
      {Position::centerTop, Stradling::inside, Style::icon, Rect(W / 2 - 8, 0, 16, 16)},
      {Position::centerTop, Stradling::outsideHorizontal, Style::icon, Rect(W / 2 - 8, -16, 16, 16)},
      {Position::centerTop, Stradling::outsideVertical, Style::icon, Rect(W / 2 - 8, -16, 16, 16)},
      {Position::rightMiddle, std::nullopt, Style::icon, Rect(W - 8, H / 2 - 8, 16, 16)},
      {Position::rightMiddle, Stradling::inside, Style::icon, Rect(W - 16, H / 2 - 8, 16, 16)},
      {Position::rightMiddle, Stradling::outsideHorizontal, Style::icon, Rect(W, H / 2 - 8, 16, 16)},
      {Position::rightMiddle, Stradling::outsideVertical, Style::icon, Rect(W, H / 2 - 8, 16, 16)},
      {Position::rightBottom, std::nullopt, Style::icon, Rect(W - 8, H - 8, 16, 16)},
      {Position::rightBottom, Stradling::inside, Style::icon, Rect(W - 16, H - 16, 16, 16)},
      {Position::rightBottom, Stradling::outsideHorizontal, Style::icon, Rect(W, H - 16, 16, 16)},
      {Position::rightBottom, Stradling::outsideVertical, Style::icon, Rect(W - 16, H, 16, 16)},
      {Position::centerBottom, std::nullopt, Style::icon, Rect(W / 2 - 8, H - 8, 16, 16)},
      {Position::centerBottom, Stradling::inside, Style::icon, Rect(W / 2 - 8, H - 16, 16, 16)},
      {Position::leftBottom, std::nullopt, Style::icon, Rect(-8, H - 8, 16, 16)},
      {Position::leftBottom, Stradling::inside, Style::icon, Rect(0, H - 16, 16, 16)},
      {Position::leftBottom, Stradling::outsideHorizontal, Style::icon, Rect(-16, H - 16, 16, 16)},
      {Position::leftBottom, Stradling::outsideVertical, Style::icon, Rect(0, H, 16, 16)},
      {Position::leftMiddle, std::nullopt, Style::icon, Rect(-8, H / 2 - 8, 16, 16)},
      {Position::leftMiddle, Stradling::inside, Style::icon, Rect(0, H / 2 - 8, 16, 16)},
      {Position::leftMiddle, Stradling::outsideVertical, Style::icon, Rect(-16, H / 2 - 8, 16, 16)},
      {Position::leftTop, std::nullopt, Style::icon, Rect(-8, -8, 16, 16)},
      {Position::leftTop, Stradling::inside, Style::icon, Rect(0, 0, 16, 16)},
      {Position::leftTop, Stradling::outsideHorizontal, Style::icon, Rect(-16, 0, 16, 16)},
      {Position::leftTop, Stradling::outsideVertical, Style::icon, Rect(0, -16, 16, 16)},
  };
  for (const auto& c : cases) {
    auto view = started(dismiss(c.position, c.stradling, c.style));
    ASSERT_EQ(view->bounds(), Rect(0, 0, 300, 100));
    const std::string name = std::string(c.position ? caseName(*c.position) : "none") + "/" +
                             std::string(c.stradling ? caseName(*c.stradling) : "none") + "/" +
                             std::string(c.style ? caseName(*c.style) : "none");
    EXPECT_EQ(view->getRectOfCloseButton(), c.frame) << name;
    ASSERT_NE(view->closeButton(), nullptr) << name;
    EXPECT_EQ(view->closeButton()->frame(), c.frame) << name;
  }
}

TEST_F(BannerOverlayViewTest, TheButtonIsStyledOnceAndFollowsTheBannersMargins) {
  auto view = started(dismiss(Position::rightTop, Stradling::inside, Style::iconWithText));
  const auto& button = view->closeButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(view->subviews().size(), 2u);
  EXPECT_EQ(view->subviews().front(), view->imageView());
  EXPECT_EQ(view->subviews().back(), button);
  EXPECT_EQ(button->backgroundColor(), platform::ui::Color::black());
  EXPECT_EQ(button->borderWidth(), 1.0);
  EXPECT_EQ(button->borderColor(), platform::ui::Color::white());
  EXPECT_TRUE(button->image()) << "the icon ic_clear_white";
  EXPECT_EQ(button->title(), "close");
  EXPECT_EQ(button->titleFont().postScriptName(), "Roboto-Regular");
  EXPECT_EQ(button->titleFont().pointSize(), 10.0);
  EXPECT_EQ(button->imageEdgeInsets(), (platform::ui::EdgeInsets{0, 0, 0, 26}));
  EXPECT_EQ(button->titleEdgeInsets(), (platform::ui::EdgeInsets{0, -13, 0, 0}));
  using Mask = platform::ui::AutoresizingMask;
  EXPECT_EQ(button->autoresizingMask(),
            Mask::flexibleLeftMargin | Mask::flexibleRightMargin | Mask::flexibleTopMargin | Mask::flexibleBottomMargin);

  auto plain = started(dismiss(Position::rightTop, Stradling::inside, Style::icon));
  EXPECT_FALSE(plain->closeButton()->title());
  EXPECT_EQ(plain->closeButton()->imageEdgeInsets(), platform::ui::EdgeInsets{});
  // The square icon is shrunk whole into the square button.
  plain->closeButton()->layoutIfNeeded();
  EXPECT_EQ(plain->closeButton()->imageView()->frame(), Rect(0, 0, 16, 16));
}

TEST_F(BannerOverlayViewTest, AStyleThatDiffersOnlyInLetterCaseGivesTheIconOnlyButton) {
  auto record = banner(std::nullopt);
  record.data = otv::OTVOverlayData(platform::foundation::JsonObject::parse(R"({"hotspots": [{
      "position": {"left": 10, "top": 20}, "size": {"width": 75, "height": 50},
      "dismiss": {"enable": true, "position": "right_top", "stradling": "inside", "style": "Icon_With_Text"}}]})")
                                        .value());
  auto view = makeView<OTVBannerOverlayView>(record);
  view->start(0);
  ASSERT_NE(view->closeButton(), nullptr);
  EXPECT_EQ(view->closeButton()->frame(), Rect(284, 0, 16, 16));
  EXPECT_FALSE(view->closeButton()->title());
}

TEST_F(BannerOverlayViewTest, WithoutDismissSettingsEachStartLogsAndWithEnableOffNothingIsMade) {
  auto view = started(std::nullopt);
  EXPECT_EQ(view->closeButton(), nullptr);
  EXPECT_TRUE(log.contains("OTVBannerOverlayView: Can't find dismiss info"));
  view->setState(OTVOverlayState::exit);
  log.clear();
  view->start(3);
  EXPECT_TRUE(log.contains("OTVBannerOverlayView: Can't find dismiss info"));

  log.clear();
  auto off = started(dismiss(Position::rightTop, Stradling::inside, Style::icon, false));
  EXPECT_EQ(off->closeButton(), nullptr);
  EXPECT_FALSE(log.contains("OTVBannerOverlayView: Can't find dismiss info"));
  EXPECT_EQ(off->getRectOfCloseButton(), Rect(284, 0, 16, 16)) << "placement reads the settings alone";
}

TEST_F(BannerOverlayViewTest, WithoutADefaultHotspotThereIsNoButtonAndTheFrameIsTheOrigin) {
  auto record = banner(dismiss(Position::rightTop, Stradling::inside, Style::iconWithText));
  record.data->hotspotIndex = 1;
  auto view = makeView<OTVBannerOverlayView>(record);
  view->start(0);
  EXPECT_EQ(view->closeButton(), nullptr);
  EXPECT_EQ(view->imageView(), nullptr);
  EXPECT_EQ(view->getRectOfCloseButton(), Rect(0, 0, 16, 16));
}

TEST_F(BannerOverlayViewTest, TheButtonHidesWhileEnteringShowsAtRestAndHidesAtTheFirstMomentOfTheExit) {
  auto view = started(dismiss(Position::rightTop, Stradling::inside, Style::icon),
                      HotspotProperties{.enter = "fade_in", .exit = "fade_out"});
  const auto button = view->closeButton();
  ASSERT_EQ(view->getState(), OTVOverlayState::enter);
  EXPECT_TRUE(button->isHidden());
  loop->advance(1.0);
  ASSERT_EQ(view->getState(), OTVOverlayState::idle);
  EXPECT_FALSE(button->isHidden());
  view->setState(OTVOverlayState::exit);
  EXPECT_TRUE(button->isHidden());
  loop->advance(1.0);
  ASSERT_EQ(view->getState(), OTVOverlayState::unknown);
  view->start(5);
  EXPECT_EQ(view->closeButton(), button) << "a banner that starts again reuses its button";
  EXPECT_EQ(view->subviews().size(), 2u) << "no second button or image view";
  EXPECT_TRUE(button->isHidden());
}

TEST_F(BannerOverlayViewTest, ATapOnTheShownButtonMakesTheBannerExitAlsoOutsideItsBounds) {
  // Straddling the top-right corner: half the button lies outside the banner, inside the container.
  auto view = started(dismiss(Position::rightTop, Stradling::default1, Style::icon));
  ASSERT_EQ(view->getState(), OTVOverlayState::idle);
  ASSERT_FALSE(view->closeButton()->isHidden());
  // The banner spans (40, 40) to (340, 140); the button (332, 32) to (348, 48).
  EXPECT_EQ(platform::ui::sendTap(*container, {345, 35}), view->closeButton());
  EXPECT_EQ(view->getState(), OTVOverlayState::unknown) << "exited without an animation";
}

TEST_F(BannerOverlayViewTest, AHiddenButtonTakesNoTouches) {
  auto view = started(dismiss(Position::rightTop, Stradling::default1, Style::icon),
                      HotspotProperties{.enter = "fade_in", .href = "http://shop.test/"});
  ASSERT_TRUE(view->closeButton()->isHidden());
  // Inside the banner the image view takes the touch; outside it the touch passes the banner by.
  EXPECT_EQ(view->hitTest(view->convertFrom({335, 45}, container.get())), view->imageView());
  EXPECT_EQ(view->hitTest(view->convertFrom({345, 35}, container.get())), nullptr);
  EXPECT_EQ(container->hitTest({345, 35}), container);
}

TEST_F(BannerOverlayViewTest, TheBannerItselfNeverTakesATouchAndAnInvisibleOneTakesNone) {
  auto view = started(dismiss(Position::rightTop, Stradling::inside, Style::icon));
  view->imageView()->setUserInteractionEnabled(false);
  EXPECT_EQ(view->hitTest({150, 50}), nullptr) << "no subview under the point";
  view->imageView()->setUserInteractionEnabled(true);
  EXPECT_EQ(view->hitTest({150, 50}), view->imageView());
  view->setAlpha(0);
  EXPECT_EQ(view->hitTest({150, 50}), nullptr);
  view->setAlpha(1);
  view->setClipsToBounds(true);
  EXPECT_EQ(view->hitTest({150, 50}), nullptr);
  view->setClipsToBounds(false);
  view->setHidden(true);
  EXPECT_EQ(view->hitTest({150, 50}), nullptr);

  auto fresh = makeView<OTVBannerOverlayView>(banner(std::nullopt));
  EXPECT_EQ(fresh->hitTest({0, 0}), nullptr) << "a banner in unknown has alpha 0";
}

TEST_F(BannerOverlayViewTest, AResizedContainerMovesTheButtonWithTheBannersNewBounds) {
  auto view = started(dismiss(Position::rightTop, Stradling::inside, Style::icon));
  view->updateRect(Rect(0, 0, 800, 400));
  EXPECT_EQ(view->bounds(), Rect(0, 0, 600, 200));
  EXPECT_EQ(view->closeButton()->frame(), Rect(584, 0, 16, 16));
  EXPECT_EQ(view->imageView()->frame(), Rect(0, 0, 600, 200));
}

}  // namespace
}  // namespace otvtest
