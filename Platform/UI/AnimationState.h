#pragma once

namespace platform::ui {

/// What the animation module keeps on one view: the animations running on it. The view owns it
/// from the view's first animation on and frees it with itself; the module's types derive
/// from this one.
class AnimationState {
 public:
  virtual ~AnimationState() = default;
};

}  // namespace platform::ui
