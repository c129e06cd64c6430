#pragma once

namespace platform::animation {

/// The pacing curve of a view animation.
enum class ViewAnimationCurve { easeInEaseOut, easeIn, easeOut, linear };

/// Options of `animate` (ViewAnimation.h). The default (no options) is ease-in-ease-out.
struct ViewAnimationOptions {
  ViewAnimationCurve curve = ViewAnimationCurve::easeInEaseOut;
};

}  // namespace platform::animation
