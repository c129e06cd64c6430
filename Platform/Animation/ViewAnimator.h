#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Animation/AnimationGroup.h"
#include "Platform/Animation/DeferredWork.h"
#include "Platform/Animation/PropertyAnimation.h"
#include "Platform/Animation/ViewAnimationOptions.h"
#include "Platform/UI/Geometry.h"
#include "Platform/UI/View.h"

namespace platform::animation {

/// View animations (ViewAnimation.h): the open animation blocks, the changes made in them and
/// the groups they start. Main thread only.
class ViewAnimator {
 public:
  static ViewAnimator& shared();

  void animate(double duration, double delay, ViewAnimationOptions options, const std::function<void()>& animations,
               std::function<void(bool)> completion);

  /// A view's frame or alpha is about to change from `from`: inside an open block the change is
  /// recorded for the block's end; outside, it takes over from the view's property animations.
  void frameWillChange(ui::View& view, const ui::Rect& from);
  void alphaWillChange(ui::View& view, double from);

  /// Takes every property animation off the view and ends their groups with `finished` false,
  /// in the order started; the completions go to `later`.
  void cutAnimations(ui::View& view, DeferredWork& later);

 private:
  /// A change made inside an open block, waiting for the block's end.
  struct PendingChange {
    std::shared_ptr<ui::View> view;
    PropertyAnimation::Property property;
    ui::Rect fromFrame;
    double fromAlpha = 0;
  };

  ViewAnimator() = default;

  static void finishGroup(AnimationGroup& group, bool finished, DeferredWork& later);
  static void supersede(ui::View& view, PropertyAnimation::Property property);
  PendingChange* recordChange(ui::View& view, PropertyAnimation::Property property);

  std::vector<std::vector<PendingChange>> blocks_;
};

}  // namespace platform::animation
