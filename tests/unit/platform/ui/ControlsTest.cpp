#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/ManualRunLoop.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageRenderingMode.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/SendTap.h"
#include "support/TestEnvironment.h"
#include "unit/platform/ui/GeometryPrinters.h"

namespace otvtest {

using namespace platform;
using namespace platform::ui;
using platform::runtime::ManualRunLoop;
using platform::runtime::RunLoop;
using platform::runtime::ScopedService;

namespace {

Image blankImage(int width, int height) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  Image image(surface);
  cairo_surface_destroy(surface);
  return image;
}

class ControlsTest : public testing::Test {
 protected:
  otvtest::TestEnvironment env;  // text measures 0.5 x 1.2 of the font size per character
  std::shared_ptr<ManualRunLoop> loop = env.sharedLoop();

  /// A button with a square image of `imageSide` points and `title` at 10 points, given the insets and
  /// laid out by the pass that setting them asks for.
  std::shared_ptr<Button> laidOutButton(const Rect& frame, int imageSide, std::optional<std::string> title,
                                        EdgeInsets imageInsets, EdgeInsets titleInsets) {
    auto button = std::make_shared<Button>(frame);
    button->setImage(blankImage(imageSide, imageSide));
    button->setTitle(std::move(title));
    button->setTitleFont(Font::systemFont(10));
    button->setImageEdgeInsets(imageInsets);
    button->setTitleEdgeInsets(titleInsets);
    loop->runPending();
    return button;
  }
};

}  // namespace

TEST_F(ControlsTest, CustomButtonStartsEmpty) {
  auto button = std::make_shared<Button>(Rect(0, 0, 48, 48));
  EXPECT_TRUE(button->isUserInteractionEnabled());
  EXPECT_EQ(button->image(), std::nullopt);
  EXPECT_EQ(button->title(), std::nullopt);
  EXPECT_EQ(button->backgroundColor(), std::nullopt);
  EXPECT_TRUE(button->imageView()->isHidden());
  EXPECT_TRUE(button->titleLabel()->isHidden());
  EXPECT_EQ(button->titleFont(), Font::systemFont(15));
  EXPECT_EQ(button->titleColor(), Color::white());
  EXPECT_EQ(button->imageView()->superview(), button);
  EXPECT_EQ(button->titleLabel()->superview(), button);
}

TEST_F(ControlsTest, ButtonLaysOutImageAndTitleWithTheirInsets) {
  struct Case {
    const char* name;
    std::optional<std::string> title;
    EdgeInsets imageInsets;
    EdgeInsets titleInsets;
    Rect imageFrame;
    Rect titleFrame;
  };
  // A 100 x 40 button, a 20 x 20 image, "ABCD" at 10 points is 20 x 12.
  const Case cases[] = {
      {"image alone is centred", std::nullopt, {}, {}, Rect(40, 10, 20, 20), Rect(60, 20, 0, 0)},
      {"image and title centred as a group", "ABCD", {}, {}, Rect(30, 10, 20, 20), Rect(50, 14, 20, 12)},
      {"insets move by half their difference", "ABCD", {0, 0, 0, 26}, {0, -13, 0, 0}, Rect(17, 10, 20, 20),
       Rect(43.5, 14, 20, 12)},
      {"vertical insets", "ABCD", {4, 0, 0, 0}, {0, 0, 6, 0}, Rect(30, 12, 20, 20), Rect(50, 11, 20, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = laidOutButton(Rect(5, 5, 100, 40), 20, c.title, c.imageInsets, c.titleInsets);
    EXPECT_EQ(button->imageView()->frame(), c.imageFrame);
    EXPECT_EQ(button->titleLabel()->frame(), c.titleFrame);
    EXPECT_FALSE(button->imageView()->isHidden());
    EXPECT_EQ(button->titleLabel()->isHidden(), !c.title.has_value());
  }

  // The title label's own font counts too (none given is the label default, 17 points).
  auto labelled = std::make_shared<Button>(Rect(0, 0, 100, 40));
  labelled->setTitle("ABCD");
  labelled->titleLabel()->setFont(std::nullopt);
  loop->runPending();
  EXPECT_EQ(labelled->titleLabel()->frame(), Rect(33, 9.8, 34, 20.4));

  // An image larger than the button is shrunk to it.
  auto small = std::make_shared<Button>(Rect(0, 0, 48, 48));
  small->setImage(blankImage(96, 96));
  small->layoutIfNeeded();
  EXPECT_EQ(small->imageView()->frame(), Rect(0, 0, 48, 48));
}

TEST_F(ControlsTest, ButtonKeepsImageAndTitleInsideTheirOwnRoomsWhenTheGroupDoesNotFit) {
  struct Case {
    const char* name;
    EdgeInsets imageInsets;
    EdgeInsets titleInsets;
    Rect imageFrame;
    Rect titleFrame;
  };
  // A 40 x 16 button with a 48 x 48 image and "close" at 10 points (25 x 12): each is laid out in the
  // bounds less its own insets, where the title has only the width left beside the image.
  const Case cases[] = {
      {"the image shrunk to its 14-point room sits in it", {0, 0, 0, 26}, {0, -13, 0, 0}, Rect(0, 0, 14, 16),
       Rect(8, 2, 25, 12)},
      {"a title room narrowed by its insets narrows the title", {0, 0, 0, 26}, {0, 20, 0, 0}, Rect(0, 0, 14, 16),
       Rect(34, 2, 6, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = laidOutButton(Rect(0, 0, 40, 16), 48, "close", c.imageInsets, c.titleInsets);
    EXPECT_EQ(button->imageView()->frame(), c.imageFrame);
    EXPECT_EQ(button->titleLabel()->frame(), c.titleFrame);
  }
}

TEST_F(ControlsTest, TapOnTheButtonsTitleOrImageReachesTheButton) {
  auto root = std::make_shared<View>(Rect(0, 0, 200, 200));
  auto button = std::make_shared<Button>(Rect(0, 0, 100, 40));
  root->addSubview(button);
  button->setImage(blankImage(20, 20));
  button->setTitle("ABCD");
  button->setTitleFont(Font::systemFont(10));
  loop->runPending();
  int taps = 0;
  button->addTouchUpInside([&] { ++taps; });
  EXPECT_EQ(sendTap(*root, {35, 20}), button);  // on the image
  EXPECT_EQ(sendTap(*root, {55, 20}), button);  // on the title
  EXPECT_EQ(taps, 2);
}

TEST(ImageViewGeometry, ImageRectByContentMode) {
  struct Case {
    ViewContentMode mode;
    Size image;
    Rect expected;
  };
  const Rect bounds(10, 20, 200, 100);
  const Case cases[] = {
      {ViewContentMode::scaleToFill, {50, 50}, bounds},
      {ViewContentMode::scaleAspectFit, {50, 50}, Rect(60, 20, 100, 100)},
      {ViewContentMode::scaleAspectFit, {400, 100}, Rect(10, 45, 200, 50)},
      {ViewContentMode::scaleAspectFill, {50, 50}, Rect(10, -30, 200, 200)},
      {ViewContentMode::scaleAspectFill, {400, 100}, Rect(-90, 20, 400, 100)},
      {ViewContentMode::scaleAspectFit, {0, 10}, Rect(110, 70, 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageView::imageRect(c.image, bounds, c.mode), c.expected);
}

TEST(ImageViewTint, TemplateImagesDrawInTheTintColour) {
  auto view = std::make_shared<ImageView>();
  EXPECT_FALSE(view->isUserInteractionEnabled());
  EXPECT_EQ(view->contentMode(), ViewContentMode::scaleToFill);
  const Image original = blankImage(4, 4);
  view->setImage(original);
  EXPECT_FALSE(view->drawsTemplate());

  const Image templated = imageWithRenderingMode(original, ImageRenderingMode::alwaysTemplate);
  EXPECT_EQ(renderingMode(templated), ImageRenderingMode::alwaysTemplate);
  EXPECT_EQ(renderingMode(original), ImageRenderingMode::automatic);  // the source keeps its mode
  EXPECT_EQ(templated.size(), original.size());
  EXPECT_EQ(imageWithRenderingMode(templated, ImageRenderingMode::alwaysTemplate), templated);
  view->setImage(templated);
  EXPECT_TRUE(view->drawsTemplate());

  view->setTintColor(Color::white());
  EXPECT_EQ(view->tintColor(), Color::white());
  view->setTintColor(std::nullopt);
  EXPECT_EQ(view->tintColor(), Color(0, 0.478, 1, 1));
}

TEST(ActivityIndicatorState, HiddenWheneverStopped) {
  auto loop = std::make_shared<ManualRunLoop>();
  ScopedService<RunLoop> guard{RunLoop::service(), loop};
  auto indicator = std::make_shared<ActivityIndicator>();
  EXPECT_EQ(indicator->frame(), Rect(0, 0, 20, 20));
  EXPECT_EQ(indicator->color(), Color::white());
  EXPECT_FALSE(indicator->isAnimating());
  EXPECT_TRUE(indicator->isHidden());

  indicator->setHidden(false);  // shown while stopped: still hidden
  EXPECT_TRUE(indicator->isHidden());
  loop->advance(2);
  indicator->startAnimating();
  EXPECT_TRUE(indicator->isAnimating());
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_EQ(indicator->animationStartTime(), 2);
  indicator->setHidden(true);  // hidden on purpose while running
  EXPECT_TRUE(indicator->isHidden());
  indicator->setHidden(false);
  EXPECT_FALSE(indicator->isHidden());

  indicator->stopAnimating();
  indicator->stopAnimating();
  EXPECT_TRUE(indicator->isHidden());
  indicator->startAnimating();
  EXPECT_FALSE(indicator->isHidden());
}

}  // namespace otvtest
