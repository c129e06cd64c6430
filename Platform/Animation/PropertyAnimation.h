#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Animation/TimingFunction.h"
#include "Platform/UI/Geometry.h"

namespace platform::animation {

struct AnimationGroup;

/// One property of one view moving within an `animate` call, kept in the view's
/// ViewAnimations.
struct PropertyAnimation {
  enum class Property { frame, alpha };

  /// Start order among all animations.
  std::uint64_t seq = 0;
  /// Weak: the group belongs to its timer.
  std::weak_ptr<AnimationGroup> group;
  Property property = Property::frame;
  ui::Rect fromFrame, toFrame;
  double fromAlpha = 0, toAlpha = 0;
  TimingFunction curve = TimingFunction::linear();
  double begin = 0;
  double duration = 0;
  /// Overridden by a change made outside an animation block: still pending, no longer shown.
  bool superseded = false;

  bool expired(double now) const { return now >= begin + duration; }
  /// The curve's progress at `now` (0 before the start).
  double progress(double now) const { return now <= begin ? 0.0 : curve.evaluate((now - begin) / duration); }
  /// The frame or alpha shown at `now`.
  ui::Rect frameAt(double now) const;
  double alphaAt(double now) const;
  /// True once the group's completion has run (or the group is gone).
  bool groupDone() const;
  bool belongsTo(const AnimationGroup& candidate) const;
};

}  // namespace platform::animation
