#pragma once

#include <functional>

#include "Platform/Animation/ViewAnimationOptions.h"

namespace platform::animation {

/// Runs `animations` at once and animates every change of a view's frame (also through its
/// bounds or centre) and alpha that it makes. Model values take their new values at once; what
/// is shown moves from the value shown when the change was made to the new model value, over
/// `duration` seconds after `delay` seconds, paced by the options' curve.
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
