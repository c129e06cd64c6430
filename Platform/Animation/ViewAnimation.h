#pragma once

#include <functional>

#include "Platform/Animation/ViewAnimationOptions.h"

namespace platform::animation {

/// Runs `animations` at once and animates every change of a view's frame (also through its
/// bounds or centre) and alpha that it makes. Model values take their new values at once; what
/// is shown moves, over `duration` seconds after `delay` seconds and paced by the options' curve,
/// from the value that view animations showed when the change was made (the old model value when
/// none ran) to the new model value. A change made outside any block shows at once: it takes
/// over from the view animations of that property, whose completions still run on time.
/// On screen, every animation of a view applies in the order started (see LayerAnimations.h):
/// a view animation covers the keyframe animations of its property started before it.
///
/// `completion` runs exactly once on the main loop, with `finished` true, at start + delay +
/// duration, also when the block changed nothing or the views left their superviews; with
/// `finished` false, at once, when `removeAllAnimations` takes the animation off one of its views.
/// A later animation of the same property takes over what is shown but never ends an earlier
/// one's completion early. Until its completion has run, the animation keeps its views alive.
/// Blocks nest: a change belongs to the innermost open block. A negative or non-finite duration
/// or delay counts as 0 (with a console line).
void animate(double duration, double delay, ViewAnimationOptions options, const std::function<void()>& animations,
             std::function<void(bool finished)> completion);

}  // namespace platform::animation
