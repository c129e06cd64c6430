#pragma once

#include <memory>

#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Geometry.h"

namespace otv {

/// The loading indicator's size in the player's layers.
inline constexpr platform::ui::Size kLoadingIndicatorSize{20, 20};

/// A small white activity indicator centred in a layer of `layerSize`, with all four margins
/// flexible so that it stays centred when the layer is resized. Not animating.
std::shared_ptr<platform::ui::ActivityIndicator> makeCentredLoadingIndicator(platform::ui::Size layerSize);

}  // namespace otv
