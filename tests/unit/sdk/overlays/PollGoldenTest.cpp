#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "Platform/Render/Renderer.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/TextMeasurer.h"
#include "support/GoldenImage.h"
#include "unit/sdk/overlays/PollFixture.h"

namespace otvtest {
namespace {

using otv::OTVHeadToHeadPollOverlayView;
using platform::ui::Color;
using platform::ui::Image;
using platform::ui::Rect;
using platform::ui::Rgba;
using Reply = platform::net::FakeHttpClient::Reply;

constexpr double kPanelWidth = 400;
constexpr double kPanelHeight = 300;

// A small vertical gradient standing in for a picture.
Image picture(Rgba top, Rgba bottom) {
  const std::array<double, 2> locations{0, 1};
  const std::array<Rgba, 2> colors{top, bottom};
  auto image = Image::verticalGradient(16, 9, locations, colors);
  EXPECT_TRUE(image);
  return image.value_or(Image(nullptr));
}

// The four presentations of one poll side by side, each in its own container over a dark grey
// "video", drawn by the renderer with the real fonts: collapsed, expanded, voted (results on their
// way) and showing the counted result.
class PollGoldenTest : public PollFixture {
 protected:
  std::shared_ptr<platform::ui::View> root =
      std::make_shared<platform::ui::View>(Rect(0, 0, 4 * kPanelWidth, kPanelHeight));

  std::shared_ptr<OTVHeadToHeadPollOverlayView> addPanel(int index) {
    auto panel = std::make_shared<platform::ui::View>(Rect(index * kPanelWidth, 0, kPanelWidth, kPanelHeight));
    panel->setBackgroundColor(Color::white(0.25, 1));
    panel->setClipsToBounds(true);
    root->addSubview(panel);
    auto styling = pollStyling({true, true, 90});
    styling.bodyAndButtonFamily = "Roboto";
    styling.titleFamily = "Roboto Condensed";
    styling.buttonsBorderRoundCornersEnable = true;
    otv::OTVOverlay overlay = pollRecord(styling);
    auto& spot = (*overlay.data->hotspots)[0];
    spot.position = {10, 4};
    spot.size = {80, 40};
    auto view = std::make_shared<OTVHeadToHeadPollOverlayView>(overlay, otv::OTVContainer());
    view->setDelegate(delegate);
    panel->addSubview(view);
    view->start(0);
    views_.push_back(view);
    return view;
  }

  void deliverPictures(const OTVHeadToHeadPollOverlayView& view) {
    env.images().deliver(*view.primarySponsorImageView(), picture({0.95, 0.95, 0.95, 1}, {0.6, 0.65, 0.7, 1}));
    env.images().deliver(*view.secondarySponsorImageView(), picture({0.2, 0.6, 0.9, 1}, {0.1, 0.3, 0.6, 1}));
    if (view.option1()) env.images().deliver(*view.option1()->imageView(), picture({0.9, 0.2, 0.2, 1}, {0.4, 0, 0, 1}));
    if (view.option2()) env.images().deliver(*view.option2()->imageView(), picture({0.2, 0.3, 0.9, 1}, {0, 0, 0.4, 1}));
  }

  void TearDown() override {
    for (const auto& view : views_) {
      if (auto alive = view.lock()) platform::animation::removeAllAnimations(*alive);
    }
    PollFixture::TearDown();
  }

 private:
  std::vector<std::weak_ptr<OTVHeadToHeadPollOverlayView>> views_;
};

TEST_F(PollGoldenTest, CollapsedExpandedVotedAndCountedLookAsDrawn) {
  // The real text measurer, so labels fit their text as it is drawn.
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);
  env.http().script(voteUrl("ch1"), Reply::hold());

  auto collapsed = addPanel(0);
  auto expanded = addPanel(1);
  auto voted = addPanel(2);
  auto counted = addPanel(3);
  for (const auto& view : {expanded, voted, counted}) view->voteButtonTapped();
  loop->advance(3.0);
  // The oldest held request is answered: the counted poll's. The voted one's stays under way.
  for (const auto& view : {counted, voted}) view->option1()->voteTouched();
  loop->advance(2.0);
  ASSERT_TRUE(env.http().completeHeld(voteUrl("ch1"), Reply::status(200, answer({124, 61}))));
  loop->runPending();
  for (const auto& view : {collapsed, expanded, voted, counted}) deliverPictures(*view);
  loop->runPending();
  ASSERT_EQ(*counted->option1()->voteResultLabel()->text(), "67%");
  ASSERT_FALSE(voted->option1()->voteResultLabel()->text());

  root->layoutIfNeeded();
  const auto image = platform::render::Renderer::render(*root, 4 * kPanelWidth, kPanelHeight);
  ASSERT_TRUE(image);
  EXPECT_TRUE(matchesGolden(*image, "head_to_head_poll"));
}

}  // namespace
}  // namespace otvtest
