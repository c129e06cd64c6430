#pragma once

#include <memory>

#include "Platform/UI/Geometry.h"

namespace platform::ui {

class View;

/// Delivers a tap at `point` (in `root`'s bounds coordinates): the host's entry for touches.
///
/// The hit view is `root.hitTest(point)`. From the hit view up to `root`, the first view that
/// is a Control or carries a recogniser takes the tap: a Control sends touch-up-inside; a view
/// with recognisers fires its first one (when a Control carries recognisers, they win over its
/// own action). Nothing else fires, so ancestors' recognisers stay silent. Returns the view
/// that took the tap, or null when nothing did (no hit view, or nothing on its chain).
std::shared_ptr<View> sendTap(View& root, Point point);

}  // namespace platform::ui
