#include <gtest/gtest.h>

#include <array>

#include "Platform/Render/Renderer.h"
#include "Services/PlayerEngine/Layers/OTVPlayerEngineStateLayerView.h"
#include "support/GoldenImage.h"
#include "support/TestEnvironment.h"

namespace otvtest {
namespace {

using otv::OTVPlayerEngineState;
using otv::OTVPlayerEngineStateLayerView;
using platform::ui::Rect;

// The five presentations side by side over a grey "video", drawn by the renderer with the real
// fonts: nothing, the indicator, a delivered cover, the offline picture and a two-line message.
TEST(OTVPlayerEngineStateLayerGolden, PresentationsLookAsDrawn) {
  TestEnvironment env;
  // The real text measurer, so the message label is as large as its drawn text.
  platform::runtime::ScopedService realMeasurer(platform::ui::TextMeasurer::service(), nullptr);

  constexpr double kWidth = 160;
  constexpr double kHeight = 90;
  auto root = std::make_shared<platform::ui::View>(Rect(0, 0, 5 * kWidth, kHeight));
  root->setBackgroundColor(platform::ui::Color::gray());
  std::vector<std::shared_ptr<OTVPlayerEngineStateLayerView>> layers;
  for (int i = 0; i < 5; ++i) {
    layers.push_back(std::make_shared<OTVPlayerEngineStateLayerView>(Rect(i * kWidth, 0, kWidth, kHeight)));
    root->addSubview(layers.back());
  }
  layers[1]->setState(OTVPlayerEngineState::loadingIndicator);
  layers[2]->setState(OTVPlayerEngineState::loadingCover, "http://127.0.0.1:9/cover.png");
  const std::array<double, 2> locations{0, 1};
  const std::array<platform::ui::Rgba, 2> colors{platform::ui::Rgba{0.9, 0.4, 0.1, 1},
                                                 platform::ui::Rgba{0.1, 0.2, 0.8, 1}};
  const auto cover = platform::ui::Image::verticalGradient(16, 9, locations, colors);
  ASSERT_TRUE(cover);
  ASSERT_TRUE(env.images().deliver(*layers[2]->fullScreenCoverImageView(), *cover));
  layers[3]->setState(OTVPlayerEngineState::offlineCover);
  layers[4]->setState(OTVPlayerEngineState::message, "No internet connection");
  root->layoutIfNeeded();

  const auto image = platform::render::Renderer::render(*root, 5 * kWidth, kHeight);
  ASSERT_TRUE(image);
  EXPECT_TRUE(matchesGolden(*image, "state_layer_presentations"));

  env.loop().runPending();
}

}  // namespace
}  // namespace otvtest
