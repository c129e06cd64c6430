#pragma once

#include <string>
#include <vector>

#include "Platform/Animation/FillMode.h"
#include "Platform/Animation/TimingFunction.h"
#include "Platform/UI/Geometry.h"

namespace platform::ui {
class View;
}

namespace platform::animation {

/// What tests see of one animation on a view.
struct AnimationRecord {
  const ui::View* target = nullptr;
  /// The key it was added under; "frame" or "alpha" for a view animation.
  std::string key;
  /// "frame", "alpha", or the keyframe animation's key path.
  std::string keyPath;
  /// Keyframe values; {from, to} for a view animation of alpha; empty for one of frame.
  std::vector<double> values;
  /// {from, to} for a view animation of frame; empty otherwise.
  std::vector<ui::Rect> frames;
  /// Key times as given; {0, 1} for a view animation.
  std::vector<double> keyTimes;
  /// As given; the curve for a view animation.
  std::vector<TimingFunction> timingFunctions;
  bool isAdditive = false;
  FillMode fillMode = FillMode::removed;
  bool isRemovedOnCompletion = true;
  double duration = 0;
  /// Loop time at which the animation starts moving (after any delay).
  double beginTime = 0;
  /// A view animation overridden by a change made outside an animation block: still pending, no
  /// longer shown.
  bool isSuperseded = false;
  /// A keyframe animation past its end that stays on the view (not removed on completion).
  bool hasEnded = false;
};

/// The animations on views, in the order they were started: view animations whose completion
/// has not run and keyframe animations still on their view.
std::vector<AnimationRecord> activeAnimations();
/// The same, for one view.
std::vector<AnimationRecord> activeAnimations(const ui::View& view);

}  // namespace platform::animation
