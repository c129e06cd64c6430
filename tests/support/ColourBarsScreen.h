#pragma once

#include <memory>

#include "Platform/UI/View.h"

namespace otvtest {

/// The screen the overlay golden images are drawn from: a black 320 x 180 view showing a video
/// frame of four vertical colour bars (blue, green, red and grey, left to right) under `overlays`,
/// which is laid on top of the video. nullptr when the video layer refuses the frame.
std::shared_ptr<platform::ui::View> colourBarsScreen(const std::shared_ptr<platform::ui::View>& overlays);

}  // namespace otvtest
