// The behaviours of an overlay view: the dispatch from a behaviour to its animation, the queue of
// completion actions, and every animation with its timing and geometry.

#include <array>
#include <memory>
#include <utility>

#include "Platform/Animation/KeyframeAnimation.h"
#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/Transaction.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

namespace otv {

namespace {

using platform::animation::KeyframeAnimation;
using platform::animation::TimingFunction;
using platform::ui::Rect;
using B = OTVOverlayBehaviour;

/// Half the width and height about the same centre.
Rect halfRect(const Rect& frame) {
  return Rect(frame.midX() - frame.width() / 4, frame.midY() - frame.height() / 4, frame.width() / 2,
              frame.height() / 2);
}

KeyframeAnimation keyframes(const char* keyPath, std::vector<double> keyTimes, std::vector<double> values,
                            std::vector<TimingFunction> timing, double duration) {
  KeyframeAnimation animation(keyPath);
  animation.keyTimes = std::move(keyTimes);
  animation.values = std::move(values);
  animation.timingFunctions = std::move(timing);
  animation.duration = duration;
  return animation;
}

/// The zoom-out's drift in points, y growing downward, at the key times 0, 0.4, 0.7 and 1.0.
struct ZoomDrift {
  std::vector<double> horizontal;
  std::vector<double> vertical;
};

std::optional<ZoomDrift> zoomDrift(B behaviour) {
  switch (behaviour) {
    case B::zoomOutUp:
      return ZoomDrift{{0, 0, 0, 0}, {0, 60, 10, 55}};
    case B::zoomOutRight:
      return ZoomDrift{{0, -42, 200, 50}, {0, 0, 0, 0}};
    case B::zoomOutDown:
      return ZoomDrift{{0, 0, 0, 0}, {0, -60, -10, 200}};
    case B::zoomOutLeft:
      return ZoomDrift{{0, 42, -200, -50}, {0, 0, 0, 0}};
    default:
      return std::nullopt;
  }
}

}  // namespace

std::shared_ptr<OTVOverlayView> OTVOverlayView::retained() {
  return std::static_pointer_cast<OTVOverlayView>(shared_from_this());
}

OTVOverlayView::CompletionAction OTVOverlayView::oldestCallbackRunner() {
  return [self = retained()] { self->callbackExecuteAndRemove(); };
}

void OTVOverlayView::animateChanges(const std::function<void()>& changes) {
  // The finished flag does not matter: an animation cut short has ended too.
  platform::animation::animate(animationDuration, 0, {}, changes,
                               [done = oldestCallbackRunner()](bool) { done(); });
}

platform::ui::Size OTVOverlayView::containerSize() const {
  auto holder = superview();
  return holder ? holder->bounds().size : platform::ui::Size();
}

void OTVOverlayView::executeBehaviour(OTVOverlayBehaviour behaviour, CompletionAction callback) {
  switch (behaviour) {
    case B::none:
    case B::openUrl:
    case B::openUrlAndExit:
      callback();
      return;
    case B::fadeIn:
    case B::specificAnimationH2HEnterDefault:
      fadeIn(std::move(callback));
      return;
    case B::fadeOut:
    case B::specificAnimationH2HExitDefault:
      fadeOut(std::move(callback));
      return;
    case B::grow:
      grow(std::move(callback));
      return;
    case B::shrink:
      shrink(std::move(callback));
      return;
    case B::slideFromTop:
    case B::slideFromRight:
    case B::slideFromBottom:
    case B::slideFromLeft:
    case B::slideOutTop:
    case B::slideOutRight:
    case B::slideOutBottom:
    case B::slideOutLeft:
      slide(behaviour, std::move(callback));
      return;
    case B::slideFromTopWobble:
    case B::slideFromRightWobble:
    case B::slideFromBottomWobble:
    case B::slideFromLeftWobble:
      wobble(behaviour, std::move(callback));
      return;
    case B::zoomOutUp:
    case B::zoomOutRight:
    case B::zoomOutDown:
    case B::zoomOutLeft:
      zoomOut(behaviour, std::move(callback));
      return;
  }
}

void OTVOverlayView::callbackAdd(CompletionAction callback) { completionHandlers_.push_back(std::move(callback)); }

void OTVOverlayView::callbackExecuteAndRemove() {
  if (completionHandlers_.empty()) return;
  // Taken off before it runs: an action that ends another animation of this view at once must
  // reach the next action, not run itself again.
  CompletionAction oldest = std::move(completionHandlers_.front());
  completionHandlers_.pop_front();
  if (oldest) oldest();
}

void OTVOverlayView::fadeIn(CompletionAction callback) {
  callbackAdd(std::move(callback));
  setAlpha(0);
  animateChanges([this] { setAlpha(shownAlpha()); });
}

void OTVOverlayView::fadeOut(CompletionAction callback) {
  callbackAdd(std::move(callback));
  animateChanges([this] { setAlpha(0); });
}

void OTVOverlayView::grow(CompletionAction callback) {
  callbackAdd(std::move(callback));
  const Rect full = frame();
  setAlpha(0);
  setFrame(halfRect(full));
  animateChanges([this, full] {
    setAlpha(shownAlpha());
    setFrame(full);
  });
}

void OTVOverlayView::shrink(CompletionAction callback) {
  callbackAdd(std::move(callback));
  animateChanges([this] {
    setAlpha(0);
    setFrame(halfRect(frame()));
  });
}

void OTVOverlayView::slide(OTVOverlayBehaviour behaviour, CompletionAction callback) {
  const platform::ui::Size outer = containerSize();
  const Rect now = frame();
  platform::ui::Point from = now.origin;
  platform::ui::Point to = now.origin;
  switch (behaviour) {
    case B::slideFromTop:
      from.y = -now.height();
      break;
    case B::slideFromRight:
      from.x = outer.width;
      break;
    case B::slideFromBottom:
      from.y = outer.height;
      break;
    case B::slideFromLeft:
      from.x = -now.width();
      break;
    case B::slideOutTop:
      to.y = -now.height();
      break;
    case B::slideOutRight:
      to.x = outer.width;
      break;
    case B::slideOutBottom:
      to.y = outer.height;
      break;
    case B::slideOutLeft:
      to.x = -now.width();
      break;
    default:
      // Not a slide: nothing to animate.
      callback();
      return;
  }
  callbackAdd(std::move(callback));
  setFrame(Rect(from, now.size));
  setAlpha(shownAlpha());
  animateChanges([this, to, size = now.size] { setFrame(Rect(to, size)); });
}

void OTVOverlayView::wobble(OTVOverlayBehaviour behaviour, CompletionAction callback) {
  const platform::ui::Size outer = containerSize();
  const Rect now = frame();
  // Where the frame's origin starts and ends along the moving axis.
  bool vertical = false;
  double from = 0;
  double to = 0;
  switch (behaviour) {
    case B::slideFromTopWobble:
      vertical = true;
      from = -now.height();
      to = now.minY();
      break;
    case B::slideFromRightWobble:
      from = outer.width + now.width();
      to = now.minX();
      break;
    case B::slideFromBottomWobble:
      vertical = true;
      from = outer.height + now.height();
      to = now.minY();
      break;
    case B::slideFromLeftWobble:
      from = -now.width();
      to = now.minX();
      break;
    default:
      // Not a wobble: nothing to animate.
      callback();
      return;
  }
  callbackAdd(std::move(callback));
  // The animated coordinate is the centre's: the origins move by half the size along the axis.
  const double half = (vertical ? now.height() : now.width()) / 2;
  from += half;
  to += half;
  setAlpha(shownAlpha());
  const double d = to - from;
  platform::animation::Transaction::begin();
  platform::animation::Transaction::setCompletionBlock(oldestCallbackRunner());
  platform::animation::addAnimation(*this,
                                    keyframes(vertical ? "position.y" : "position.x", {0, 0.15, 0.3, 0.45, 0.6, 0.75, 1.0},
                                              {from, from + 0.5 * d, to, to + 0.3 * d, to - 0.2 * d, to + 0.1 * d, to},
                                              {}, animationDuration),
                                    "move");
  platform::animation::Transaction::commit();
}

void OTVOverlayView::zoomOut(OTVOverlayBehaviour behaviour, CompletionAction callback) {
  const std::optional<ZoomDrift> drift = zoomDrift(behaviour);
  if (!drift) {
    // Not a zoom-out: nothing to animate.
    callback();
    return;
  }
  callbackAdd(std::move(callback));
  const TimingFunction a(0.55f, 0.055f, 0.675f, 0.19f);
  const TimingFunction b(0.175f, 0.885f, 0.32f, 1.0f);
  constexpr double kDuration = 1.0;

  KeyframeAnimation opacity = keyframes("opacity", {0, 0.4, 1.0}, {1.0, 1.0, 0.0}, {a, b}, kDuration);
  opacity.fillMode = platform::animation::FillMode::forwards;
  opacity.isRemovedOnCompletion = false;
  KeyframeAnimation scaleX = keyframes("transform.scale.x", {0, 0.4, 1.0}, {1.0, 0.475, 0.1}, {a, b}, kDuration);
  KeyframeAnimation scaleY = keyframes("transform.scale.y", {0, 0.4, 1.0}, {1.0, 0.475, 0.1}, {a, b}, kDuration);
  KeyframeAnimation positionX = keyframes("position.x", {0, 0.4, 0.7, 1.0}, drift->horizontal, {a, b, b}, kDuration);
  positionX.isAdditive = true;
  KeyframeAnimation positionY = keyframes("position.y", {0, 0.4, 0.7, 1.0}, drift->vertical, {a, b, b}, kDuration);
  positionY.isAdditive = true;

  platform::animation::Transaction::begin();
  // Runs once, when all five have ended.
  platform::animation::Transaction::setCompletionBlock(oldestCallbackRunner());
  for (const KeyframeAnimation* animation : {&opacity, &scaleX, &scaleY, &positionX, &positionY}) {
    platform::animation::addAnimation(*this, *animation, animation->keyPath);
  }
  platform::animation::Transaction::commit();
}

}  // namespace otv
