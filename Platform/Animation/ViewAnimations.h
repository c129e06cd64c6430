#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Animation/AnimationRecord.h"
#include "Platform/Animation/KeyframeTrack.h"
#include "Platform/Animation/PropertyAnimation.h"
#include "Platform/UI/AnimationState.h"
#include "Platform/UI/View.h"

namespace platform::animation {

/// The animations running on one view, owned by the view (ui::View::animationState) and freed
/// with it: its view animations' property animations and its keyframe tracks, each in the order
/// started. Main thread only.
class ViewAnimations final : public ui::AnimationState {
 public:
  explicit ViewAnimations(const ui::View& view);
  ~ViewAnimations() override;
  ViewAnimations(const ViewAnimations&) = delete;
  ViewAnimations& operator=(const ViewAnimations&) = delete;

  /// The view's animations, or null when none ever ran on it.
  static ViewAnimations* of(ui::View& view);
  static const ViewAnimations* of(const ui::View& view);
  /// The view's animations, made on first use.
  static ViewAnimations& on(ui::View& view);
  /// The next number of the start order shared by all animations.
  static std::uint64_t nextSequence();
  /// The records of every view's animations (or those of `only`), in the order started.
  static std::vector<AnimationRecord> records(const ui::View* only);

  /// Model values, then every animation in the order it was started: a property animation
  /// replaces its property, a keyframe track replaces (or offsets, when additive) its own.
  ui::Presentation presentation(double now) const;
  /// Drops the property animations whose group has ended and that no longer show.
  void pruneExpired(double now);

  std::vector<PropertyAnimation> properties;
  std::vector<std::shared_ptr<KeyframeTrack>> tracks;

 private:
  void collect(std::vector<std::pair<std::uint64_t, AnimationRecord>>& found) const;

  const ui::View& view_;
};

}  // namespace platform::animation
