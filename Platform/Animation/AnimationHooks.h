#pragma once

#include "Platform/UI/ViewAnimationHooks.h"

namespace platform::animation {

/// The module's side of the seam with the view tree: view setters reach ViewAnimator, and a
/// view's presentation comes from its ViewAnimations.
class AnimationHooks final : public ui::ViewAnimationHooks {
 public:
  /// Installs the module's hooks unless some are installed (a test's own, or ours already).
  /// Called whenever an animation starts, so the hooks are in place while any runs; until
  /// then the model values are what is shown anyway.
  static void install();

  void frameWillChange(ui::View& view, const ui::Rect& from) override;
  void alphaWillChange(ui::View& view, double from) override;
  ui::Presentation presentation(const ui::View& view) const override;
};

}  // namespace platform::animation
