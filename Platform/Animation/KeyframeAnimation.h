#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Animation/FillMode.h"
#include "Platform/Animation/KeyPath.h"
#include "Platform/Animation/TimingFunction.h"

namespace platform::animation {

/// A keyframe animation of one view property (see KeyPath), added to a view with
/// `addAnimation` (LayerAnimations.h). Values are interpolated linearly between key times,
/// each segment paced by its timing function.
struct KeyframeAnimation {
  explicit KeyframeAnimation(std::string keyPath) : keyPath(std::move(keyPath)) {}

  /// One of the texts of KeyPath; any other is refused when the animation is added.
  std::string keyPath;
  /// The values, one per key time.
  std::vector<double> values;
  /// Fractions of the duration, non-decreasing in 0...1, one per value. Empty (or unusable,
  /// with a console line when added) spaces the values evenly.
  std::vector<double> keyTimes;
  /// One per segment between two values; a segment without one is linear.
  std::vector<TimingFunction> timingFunctions;
  /// Seconds.
  double duration = 0;
  /// When set, the values are offsets added to the model value instead of replacing it.
  bool isAdditive = false;
  FillMode fillMode = FillMode::removed;
  /// When true (the default) the animation leaves the view at its end; when false it stays
  /// until removed, and with `FillMode::forwards` holds its last value.
  bool isRemovedOnCompletion = true;

  /// True when `keyTimes` can be used as given: one per value, each in 0...1, non-decreasing.
  bool hasUsableKeyTimes() const;
  /// Why the animation cannot run (unknown key path, no values, a value, key time or duration
  /// that is not a finite number, a negative duration), or none.
  std::optional<std::string> problem() const;
  /// The value at `progress` (fraction of the duration, clamped to 0...1). Before the first
  /// key time it is the first value, after the last key time the last one.
  double valueAt(double progress) const;
};

}  // namespace platform::animation
