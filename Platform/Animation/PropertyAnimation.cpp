#include "Platform/Animation/PropertyAnimation.h"

#include "Platform/Animation/AnimationGroup.h"

namespace platform::animation {

namespace {

double lerp(double from, double to, double t) { return from + (to - from) * t; }

}  // namespace

ui::Rect PropertyAnimation::frameAt(double now) const {
  const double t = progress(now);
  return ui::Rect(lerp(fromFrame.minX(), toFrame.minX(), t), lerp(fromFrame.minY(), toFrame.minY(), t),
                  lerp(fromFrame.width(), toFrame.width(), t), lerp(fromFrame.height(), toFrame.height(), t));
}

double PropertyAnimation::alphaAt(double now) const { return lerp(fromAlpha, toAlpha, progress(now)); }

bool PropertyAnimation::groupDone() const {
  const auto owner = group.lock();
  return !owner || owner->done;
}

bool PropertyAnimation::belongsTo(const AnimationGroup& candidate) const { return group.lock().get() == &candidate; }

}  // namespace platform::animation
