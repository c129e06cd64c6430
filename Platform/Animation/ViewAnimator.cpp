#include "Platform/Animation/ViewAnimator.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "Platform/Animation/AnimationHooks.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Animation/ViewAnimations.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace platform::animation {

namespace {

using runtime::Log;
using runtime::RunLoop;
using Property = PropertyAnimation::Property;

TimingFunction curveOf(ViewAnimationCurve curve) {
  switch (curve) {
    case ViewAnimationCurve::easeIn:
      return TimingFunction::easeIn();
    case ViewAnimationCurve::easeOut:
      return TimingFunction::easeOut();
    case ViewAnimationCurve::linear:
      return TimingFunction::linear();
    case ViewAnimationCurve::easeInEaseOut:
      break;
  }
  return TimingFunction::easeInEaseOut();
}

double sanitisedSeconds(double seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::line(std::string("Animation: ") + what + " is negative or not a finite number; using 0");
  return 0;
}

// What the view's property animations show of the frame or alpha now, over the model value.
ui::Rect shownFrame(const ui::View& view, ui::Rect model) {
  const ViewAnimations* state = ViewAnimations::of(view);
  if (!state) return model;
  const double now = RunLoop::main().now();
  for (const auto& moving : state->properties) {
    if (moving.property == Property::frame && !moving.superseded && !moving.expired(now)) model = moving.frameAt(now);
  }
  return model;
}

double shownAlpha(const ui::View& view, double model) {
  const ViewAnimations* state = ViewAnimations::of(view);
  if (!state) return model;
  const double now = RunLoop::main().now();
  for (const auto& moving : state->properties) {
    if (moving.property == Property::alpha && !moving.superseded && !moving.expired(now)) model = moving.alphaAt(now);
  }
  return model;
}

}  // namespace

ViewAnimator& ViewAnimator::shared() {
  static ViewAnimator* animator = new ViewAnimator();  // lives as long as the process
  return *animator;
}

void ViewAnimator::animate(double duration, double delay, ViewAnimationOptions options,
                           const std::function<void()>& animations, std::function<void(bool)> completion) {
  AnimationHooks::install();
  duration = sanitisedSeconds(duration, "duration");
  delay = sanitisedSeconds(delay, "delay");
  blocks_.emplace_back();
  if (animations) animations();
  std::vector<PendingChange> changes = std::move(blocks_.back());
  blocks_.pop_back();

  RunLoop& loop = RunLoop::main();
  const double now = loop.now();
  auto group = std::make_shared<AnimationGroup>();
  group->completion = std::move(completion);
  group->transactions = TransactionStack::shared().join();
  for (auto& change : changes) {
    ViewAnimations& state = ViewAnimations::on(*change.view);
    state.pruneExpired(now);
    PropertyAnimation moving;
    moving.seq = ViewAnimations::nextSequence();
    moving.group = group;
    moving.property = change.property;
    moving.fromFrame = change.fromFrame;
    moving.toFrame = change.view->frame();
    moving.fromAlpha = change.fromAlpha;
    moving.toAlpha = change.view->alpha();
    moving.curve = curveOf(options.curve);
    moving.begin = now + delay;
    moving.duration = duration;
    state.properties.push_back(std::move(moving));
    if (std::find(group->views.begin(), group->views.end(), change.view) == group->views.end()) {
      group->views.push_back(std::move(change.view));
    }
  }
  group->timer = loop.schedule(delay + duration, false, [group] {
    DeferredWork later;
    finishGroup(*group, true, later);
    later.run();
  });
}

void ViewAnimator::frameWillChange(ui::View& view, const ui::Rect& from) {
  if (blocks_.empty()) {
    supersede(view, Property::frame);
    return;
  }
  if (PendingChange* change = recordChange(view, Property::frame)) change->fromFrame = shownFrame(view, from);
}

void ViewAnimator::alphaWillChange(ui::View& view, double from) {
  if (blocks_.empty()) {
    supersede(view, Property::alpha);
    return;
  }
  if (PendingChange* change = recordChange(view, Property::alpha)) change->fromAlpha = shownAlpha(view, from);
}

void ViewAnimator::cutAnimations(ui::View& view, DeferredWork& later) {
  ViewAnimations* state = ViewAnimations::of(view);
  if (!state) return;
  std::vector<std::shared_ptr<AnimationGroup>> groups;
  for (const auto& moving : state->properties) {
    auto group = moving.group.lock();
    if (group && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(std::move(group));
  }
  state->properties.clear();
  for (auto& group : groups) finishGroup(*group, false, later);
}

// Ends a group once: its completion and any transactions it closes go to `later`. At its natural
// end its property animations leave its views; when cut short, the caller took them off.
void ViewAnimator::finishGroup(AnimationGroup& group, bool finished, DeferredWork& later) {
  if (group.done) return;
  group.done = true;
  group.timer.cancel();
  if (finished) {
    for (const auto& view : group.views) {
      if (ViewAnimations* state = ViewAnimations::of(*view)) {
        std::erase_if(state->properties, [&group](const PropertyAnimation& moving) { return moving.belongsTo(group); });
      }
    }
  }
  later.calls.push_back([completion = std::move(group.completion), finished] {
    if (completion) completion(finished);
  });
  TransactionStack::leave(group.transactions, later.calls);
  std::move(group.views.begin(), group.views.end(), std::back_inserter(later.releases));
  group.views.clear();
}

void ViewAnimator::supersede(ui::View& view, Property property) {
  ViewAnimations* state = ViewAnimations::of(view);
  if (!state) return;
  for (auto& moving : state->properties) {
    if (moving.property == property) moving.superseded = true;
  }
}

// The change of `property` in the innermost open block, made on first use; null when the view
// cannot be kept alive (not held by a shared pointer) or was already changed in this block.
ViewAnimator::PendingChange* ViewAnimator::recordChange(ui::View& view, Property property) {
  auto& changes = blocks_.back();
  for (const auto& change : changes) {
    if (change.view.get() == &view && change.property == property) return nullptr;
  }
  std::shared_ptr<ui::View> owner = view.weak_from_this().lock();
  if (!owner) {
    Log::line("Animation: a view not held by a shared pointer changes without animation");
    return nullptr;
  }
  changes.push_back(PendingChange{std::move(owner), property, ui::Rect(), 0});
  return &changes.back();
}

void animate(double duration, double delay, ViewAnimationOptions options, const std::function<void()>& animations,
             std::function<void(bool finished)> completion) {
  ViewAnimator::shared().animate(duration, delay, options, animations, std::move(completion));
}

}  // namespace platform::animation
