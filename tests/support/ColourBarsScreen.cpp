#include "support/ColourBarsScreen.h"

#include <cstdint>
#include <vector>

#include "Platform/Render/VideoLayerView.h"

namespace otvtest {

std::shared_ptr<platform::ui::View> colourBarsScreen(const std::shared_ptr<platform::ui::View>& overlays) {
  const platform::ui::Rect frame(0, 0, 320, 180);
  auto screen = std::make_shared<platform::ui::View>(frame);
  screen->setBackgroundColor(platform::ui::Color::black());
  auto video = std::make_shared<platform::render::VideoLayerView>(frame);
  screen->addSubview(video);
  screen->addSubview(overlays);
  // 16 x 9 BGRx: blue, green, red and grey bars, four pixels wide each.
  const std::uint8_t bars[4][3] = {{200, 40, 40}, {40, 160, 40}, {40, 40, 200}, {128, 128, 128}};
  std::vector<std::uint8_t> pixels(16 * 9 * 4, 0);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 16; ++x) {
      std::uint8_t* p = &pixels[(y * 16 + x) * 4];
      p[0] = bars[x / 4][0], p[1] = bars[x / 4][1], p[2] = bars[x / 4][2];
    }
  }
  if (!video->pushFrame(16, 9, 16 * 4, pixels.data())) return nullptr;
  return screen;
}

}  // namespace otvtest
