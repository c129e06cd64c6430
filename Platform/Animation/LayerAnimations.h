#pragma once

#include <string>
#include <vector>

#include "Platform/Animation/KeyframeAnimation.h"

namespace platform::ui {
class View;
}

namespace platform::animation {

/// What a view shows: its model values, then each of its animations in the order started, a view
/// animation replacing its property, a keyframe animation replacing (or, when additive,
/// offsetting) its own; see View::presentation().
///
/// Adds a copy of `animation` to `view`, starting now. An animation already on the view under
/// the same non-empty `key` is removed first. Refused (false, with a console line) when the
/// animation has a problem (KeyframeAnimation::problem) or the view is not held by a shared
/// pointer. Until its end, the animation keeps the view alive.
bool addAnimation(ui::View& view, const KeyframeAnimation& animation, const std::string& key);
/// Removes the view's keyframe animation under `key`, if any.
void removeAnimation(ui::View& view, const std::string& key);
/// Removes every animation of the view: keyframe animations, and view animations whose
/// completions then run at once, in the order the animations were started, with `finished` false.
void removeAllAnimations(ui::View& view);
/// The keys of the view's keyframe animations, in the order they were added.
std::vector<std::string> animationKeys(const ui::View& view);

}  // namespace platform::animation
