// The life cycle of an overlay view: construction, the state machine and its handlers, and the
// per-tick schedule. Geometry and behaviours live in the two OTVOverlayView+*.cpp files.

#include "Services/OverlayEngine/Overlays/Base/OTVOverlayView.h"

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Runtime/Log.h"
#include "Platform/UI/Color.h"

namespace otv {

using platform::runtime::Log;

OTVOverlayView::OTVOverlayView(const OTVOverlay& overlay, const OTVContainer& container)
    : View(platform::ui::Rect()), overlay_(overlay), container_(container) {
  addTapGesture();
  setState(OTVOverlayState::unknown);
}

OTVOverlayView::~OTVOverlayView() = default;

void OTVOverlayView::start(double elapsed) {
  if (overlay().goLiveAt || !validateState(OTVOverlayState::start)) return;
  startupTimestamp_ = elapsed;
  latestElapsed_ = elapsed;
  setState(OTVOverlayState::start);
}

bool OTVOverlayView::repeats() const {
  return overlay().goLiveAt && overlay().goLiveEvery && overlay().goLiveEveryValue > 0;
}

void OTVOverlayView::timeChanged(double elapsed) {
  const OTVOverlay& record = overlay();
  if (!record.enabled || !record.streamON) return;
  latestElapsed_ = elapsed;
  switch (getState()) {
    case OTVOverlayState::unknown:
      if (!hasStarted_) {
        startupTimestamp_ = elapsed;
        if (record.goLiveAt && record.start <= elapsed) setState(OTVOverlayState::start);
      } else if (repeats() && record.goLiveEveryValue <= elapsed - startupTimestamp_) {
        startupTimestamp_ = elapsed;
        setState(OTVOverlayState::start);
      }
      break;
    case OTVOverlayState::idle:
      if (record.stayLiveFor && record.duration <= elapsed - startupTimestamp_) setState(OTVOverlayState::exit);
      break;
    case OTVOverlayState::exit:
      startupTimestamp_ = elapsed;
      break;
    case OTVOverlayState::start:
    case OTVOverlayState::enter:
    case OTVOverlayState::click:
    case OTVOverlayState::ended:
      break;
  }
}

void OTVOverlayView::setup() {
  setBackgroundColor(platform::ui::Color::clear());
  if (auto holder = superview()) updateRect(holder->bounds());
  if (auto hotspot = getDefaultHotspot()) setup(*hotspot);
}

void OTVOverlayView::onTapAction(platform::ui::TapGestureRecognizer*) { setState(OTVOverlayState::click); }

bool OTVOverlayView::validateState(OTVOverlayState state) const {
  const OTVOverlayState current = getState();
  if (rawValue(state) > rawValue(current)) return true;
  return (current == OTVOverlayState::unknown && state == OTVOverlayState::unknown) ||
         (current == OTVOverlayState::ended && state == OTVOverlayState::unknown) ||
         (current == OTVOverlayState::click && state == OTVOverlayState::idle);
}

void OTVOverlayView::setState(OTVOverlayState state) {
  if (!validateState(state)) return;
  // A handler may lead to the view being taken out of its container (a delegate report); it stays
  // alive until the transition has run. Inside the constructor nothing holds it yet.
  const std::shared_ptr<const void> keepAlive = weak_from_this().lock();
  state_ = state;
  switch (state) {
    case OTVOverlayState::unknown:
      onUnknown();
      break;
    case OTVOverlayState::start:
      hasStarted_ = true;
      setup();
      setState(OTVOverlayState::enter);
      break;
    case OTVOverlayState::enter:
      onEnter();
      break;
    case OTVOverlayState::idle:
      onIdle();
      break;
    case OTVOverlayState::click:
      onClick();
      break;
    case OTVOverlayState::exit:
      onExit();
      break;
    case OTVOverlayState::ended:
      onEnded();
      break;
  }
}

void OTVOverlayView::onUnknown() {
  // The view has left: an enter or exit animation still running ends without effect.
  ++behaviourRun_;
  setFrame(platform::ui::Rect());
  setAlpha(0);
  // A zoom-out holds its faded opacity on the layer after its end; a later show must be visible.
  platform::animation::removeAnimation(*this, "opacity");
}

void OTVOverlayView::onEnter() {
  Log::line("OTVOverlayView: onEnter");
  isAnimating_ = true;
  // Without an animation nothing would fade the view in: it takes its opacity now, so that it is
  // never reported as shown while invisible.
  if (!runsAnimation(behaviourOnEnter_)) setAlpha(shownAlpha());
  enteredIn_ = superview();
  executeBehaviour(behaviourOnEnter_, [this, run = ++behaviourRun_] {
    // A tap may have sent the view away meanwhile: the exit (or the hidden view) is left alone.
    // A view taken out of its container is no longer on screen: it is not reported shown.
    if (run != behaviourRun_ || superview() != enteredIn_.lock()) return;
    isAnimating_ = false;
    // A resting view is visible, whatever the enter behaviour left on screen (a zoom-out holds
    // its faded opacity, a fade-out or shrink ends at alpha 0).
    platform::animation::removeAnimation(*this, "opacity");
    setAlpha(shownAlpha());
    setState(OTVOverlayState::idle);
    if (auto listener = delegate()) listener->overlayDidShow(*this, overlay());
  });
}

void OTVOverlayView::onIdle() {}

void OTVOverlayView::onClick() {
  // Every tap returns the view to rest (or sends it away), so that a tap never keeps an overlay
  // on screen past its duration.
  setState(behaviourOnClick_ == OTVOverlayBehaviour::openUrlAndExit ? OTVOverlayState::exit : OTVOverlayState::idle);
  if (!targetUrl_) return;
  if (auto listener = delegate()) listener->requiredToOpenUrl(*this, overlay(), *targetUrl_);
}

void OTVOverlayView::onExit() {
  Log::line("OTVOverlayView: onExit");
  isAnimating_ = true;
  executeBehaviour(behaviourOnExit_, [this, run = ++behaviourRun_] {
    if (run != behaviourRun_) return;
    isAnimating_ = false;
    setState(OTVOverlayState::ended);
  });
}

void OTVOverlayView::onEnded() {
  Log::line("OTVOverlayView: onEnded");
  // The schedule measures a repeat from the moment the view left.
  startupTimestamp_ = latestElapsed_;
  setState(OTVOverlayState::unknown);
  if (auto listener = delegate()) listener->overlayDidEnd(*this, overlay());
}

}  // namespace otv
