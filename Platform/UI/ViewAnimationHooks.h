#pragma once

#include "Platform/UI/Geometry.h"

namespace platform::ui {

class View;

/// What a view looks like on screen at the current instant: its model values overridden (or
/// offset, for additive animations) by the animations running on it.
struct Presentation {
  Rect frame;         ///< superview coordinates; the centre carries "position.x"/"position.y"
  double alpha = 1;   ///< "opacity"
  double scaleX = 1;  ///< "transform.scale.x", about the centre
  double scaleY = 1;  ///< "transform.scale.y", about the centre
};

/// The seam between the view tree and the animation module. Views call `frameWillChange` and
/// `alphaWillChange` from their setters before the model value changes, so that an open
/// animation block can animate the change; the renderer and tests read `presentation`.
/// With no hooks installed, nothing animates and the presentation is the model.
class ViewAnimationHooks {
 public:
  virtual ~ViewAnimationHooks() = default;
  virtual void frameWillChange(View& view, const Rect& from) = 0;
  virtual void alphaWillChange(View& view, double from) = 0;
  virtual Presentation presentation(const View& view) const = 0;

  /// The installed hooks, or null.
  static ViewAnimationHooks* installed() { return slot(); }
  static void install(ViewAnimationHooks* hooks) { slot() = hooks; }

 private:
  static ViewAnimationHooks*& slot() {
    static ViewAnimationHooks* hooks = nullptr;
    return hooks;
  }
};

}  // namespace platform::ui
