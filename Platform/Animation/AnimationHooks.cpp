#include "Platform/Animation/AnimationHooks.h"

#include "Platform/Animation/ViewAnimations.h"
#include "Platform/Animation/ViewAnimator.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::animation {

void AnimationHooks::install() {
  static AnimationHooks* hooks = new AnimationHooks();  // lives as long as the process
  if (!ui::ViewAnimationHooks::installed()) ui::ViewAnimationHooks::install(hooks);
}

void AnimationHooks::frameWillChange(ui::View& view, const ui::Rect& from) {
  ViewAnimator::shared().frameWillChange(view, from);
}

void AnimationHooks::alphaWillChange(ui::View& view, double from) { ViewAnimator::shared().alphaWillChange(view, from); }

ui::Presentation AnimationHooks::presentation(const ui::View& view) const {
  if (const ViewAnimations* state = ViewAnimations::of(view)) return state->presentation(runtime::RunLoop::main().now());
  return ui::Presentation{view.frame(), view.alpha(), 1, 1};
}

}  // namespace platform::animation
