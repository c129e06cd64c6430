#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Foundation/Url.h"
#include "Platform/UI/TapGestureRecognizer.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVContainer.h"
#include "Services/API/Entities/OTVOverlay.h"
#include "Services/API/Entities/OTVOverlayDataHotspot.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayBehaviour.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayState.h"
#include "Services/OverlayEngine/Overlays/Base/OTVOverlayViewDelegate.h"

namespace otv {

/// The base of every overlay view: one view shows one overlay record over the video picture.
///
/// Life cycle. A new view is hidden in `unknown`. It starts (at once through `start`, or at its
/// record's start time through `timeChanged` when the record has `goLiveAt`), sets itself up from
/// its record's default hotspot, runs its enter behaviour, rests in `idle`, handles taps, runs its
/// exit behaviour and ends hidden in `unknown` again. States only move forward (by raw value),
/// apart from `unknown` to `unknown`, `ended` to `unknown` and `click` to `idle`; any other
/// request is refused silently. Handlers ask for further states themselves, so one call may pass
/// through several states before it returns.
///
/// Schedule (`timeChanged`, elapsed seconds of the overlay engine's timeline; ticks change
/// nothing while the record is not enabled or not live):
/// - a `goLiveAt` view starts once, at the first tick whose elapsed time reaches the record's
///   `start`; after its exit it stays hidden, unless the record has `goLiveEvery` with a
///   `goLiveEveryValue` above 0: then it starts again that many seconds after it left;
/// - a `stayLiveFor` view asks for its exit at the first tick in `idle` at which `duration`
///   seconds have passed since it started (the elapsed time `start` was given, or the tick that
///   started it).
///
/// Geometry: the frame is the default hotspot's position and size in percent of the bounds of the
/// view that holds the overlay views (x and width of its width, y and height of its height),
/// placed at every start and at every `updateRect`, but never while an enter or exit animation runs.
///
/// Behaviours: every animation lasts `animationDuration` seconds and ends by running the oldest
/// pending completion action (`completionHandlers`); `none`, `openUrl` and `openUrlAndExit` run
/// the action at once. A view is never reported as shown while invisible: it takes its opacity
/// when it comes to rest (at once when its enter behaviour runs no animation), before the show is
/// reported. An enter that ends after the view began to leave changes nothing and reports nothing.
/// A tap moves the view to `idle` (to `exit` for `openUrlAndExit`), then reports the hotspot's
/// link, if any, to the delegate.
///
/// Reports go to the delegate, which the view does not own; a gone delegate is not told.
///
/// Ownership: create views with std::make_shared. A running animation keeps its view alive until
/// its completion has run, so a view taken out of its container is freed once its pending
/// completions have run.
///
/// Overriding: every operation below is virtual and calls the others virtually, so an override
/// takes effect everywhere; an override of a handler or of `setup`/`updateRect` calls this class's
/// first. The constructor runs this class's own `addTapGesture` and `onUnknown`. A subclass that
/// overrides one of the two `setup` operations keeps the other visible with
/// `using OTVOverlayView::setup;`.
///
/// Everything runs on the main thread.
class OTVOverlayView : public platform::ui::View {
 public:
  /// A completion action: run on the main thread once an animation or a chained step has ended.
  using CompletionAction = std::function<void()>;

  /// Seconds every animation of the view lasts.
  static constexpr double animationDuration = 1.0;

  /// A hidden view in `unknown` with the zero frame, one tap recogniser and no delegate, keeping
  /// its own copies of `overlay` and `container`.
  OTVOverlayView(const OTVOverlay& overlay, const OTVContainer& container);
  ~OTVOverlayView() override;

  // The record and the owner.
  /// The view's record; it never changes (a changed record gets a new view).
  virtual const OTVOverlay& overlay() const { return overlay_; }
  /// The coordinate frame the view was made with; the geometry does not use it.
  virtual const OTVContainer& container() const { return container_; }
  virtual std::shared_ptr<OTVOverlayViewDelegate> delegate() const { return delegate_.lock(); }
  virtual void setDelegate(std::weak_ptr<OTVOverlayViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // What the last start took from the default hotspot, and the schedule's reference time.
  /// True while an enter or exit animation runs.
  bool isAnimating() const { return isAnimating_; }
  /// `openUrl` until the first set-up from a hotspot.
  OTVOverlayBehaviour behaviourOnClick() const { return behaviourOnClick_; }
  /// `none` until the first set-up from a hotspot.
  OTVOverlayBehaviour behaviourOnEnter() const { return behaviourOnEnter_; }
  /// `none` until the first set-up from a hotspot.
  OTVOverlayBehaviour behaviourOnExit() const { return behaviourOnExit_; }
  const std::optional<platform::foundation::Url>& targetUrl() const { return targetUrl_; }
  /// The alpha of the fully shown view (a fraction, not clamped); none until the first set-up.
  std::optional<double> opacity() const { return opacity_; }
  /// Elapsed seconds from which the schedule measures: the start of the current run, or, once the
  /// view has left, the time it left.
  double startupTimestamp() const { return startupTimestamp_; }

  // Life cycle.
  /// Starts the view when its record has no `goLiveAt` (which the schedule starts instead);
  /// `elapsed` is the timeline's elapsed time now, from which a `stayLiveFor` duration counts.
  /// Refused while the view runs.
  virtual void start(double elapsed);
  /// One tick of the overlay timeline: `elapsed` whole seconds counted (see Schedule above).
  virtual void timeChanged(double elapsed);
  /// Prepares a starting view: clear background, frame in its superview's bounds (when it has a
  /// superview), behaviours, link and opacity from the default hotspot (when there is one). Leaves
  /// the alpha alone.
  virtual void setup();
  /// Takes the three behaviours (`none` for a name that matches no behaviour exactly), the link
  /// and the opacity from `defaultHotspot`; a hotspot without properties gives `none` three times,
  /// no link and opacity 0. Changes neither the frame nor the alpha.
  virtual void setup(const OTVOverlayDataHotspot& defaultHotspot);
  /// True exactly when no enter or exit animation runs.
  virtual bool canUpdateRect() const;
  /// Places the frame from the default hotspot in percent of `containerBounds`' size (its origin
  /// is ignored), without rounding or clamping, and logs the result. Does nothing while animating
  /// (with a console line) or without a default hotspot.
  virtual void updateRect(const platform::ui::Rect& containerBounds);
  /// Attaches the tap recogniser whose action is `onTapAction` (done once, by the constructor).
  virtual void addTapGesture();
  /// The recogniser's action: asks for `click`.
  virtual void onTapAction(platform::ui::TapGestureRecognizer* recognizer);
  virtual OTVOverlayState getState() const { return state_; }
  /// Moves to `state` and runs its handler when `validateState` allows it; otherwise nothing.
  /// Entering `start` runs `setup()` and then asks for `enter`.
  virtual void setState(OTVOverlayState state);
  /// Whether the move from the current state to `state` is allowed.
  virtual bool validateState(OTVOverlayState state) const;

  // Handlers, run by setState.
  /// Hides the view: zero frame, alpha 0, and the hold of a finished zoom-out taken off.
  virtual void onUnknown();
  /// Runs the enter behaviour; its completion gives the view its opacity, asks for `idle` and
  /// then reports the show, unless the view has left (or begun to) meanwhile.
  virtual void onEnter();
  /// Nothing here: the hook for what a resting overlay shows.
  virtual void onIdle();
  /// Back to `idle` (on to `exit` for `openUrlAndExit`), then the link goes to the delegate.
  virtual void onClick();
  /// Runs the exit behaviour; its completion asks for `ended`, unless the view has gone back to
  /// `unknown` meanwhile.
  virtual void onExit();
  /// Asks for `unknown`, which hides the view, then reports the end to the delegate.
  virtual void onEnded();

  // The default hotspot.
  /// The hotspot at the record's `hotspotIndex`, or none after a console line naming what is
  /// missing (data, the hotspot list, or a hotspot at that index). Looked up afresh each call.
  virtual std::optional<OTVOverlayDataHotspot> getDefaultHotspot() const;
  /// The hotspot's opacity percent as a fraction (100 gives 1.0, 150 gives 1.5); 0 without properties.
  virtual double getOpacity(const OTVOverlayDataHotspot& hotspot) const;
  /// The hotspot's `href` parsed unchanged as a URL; none when absent or not a URL.
  virtual std::optional<platform::foundation::Url> getTargetUrl(const OTVOverlayDataHotspot& hotspot) const;
  /// The behaviour whose raw value equals `string` exactly; `none` otherwise.
  virtual OTVOverlayBehaviour getBehaviour(const std::optional<std::string>& string) const;

  // Behaviours and their animations. Each animation queues its callback, sets its starting
  // values at once, animates for `animationDuration` seconds and, at its end (also when cut
  // short), runs the oldest queued callback.
  /// Runs `behaviour`'s animation with `callback`; runs `callback` at once, queueing nothing, for
  /// behaviours without an animation. The two poll defaults fade in and out.
  virtual void executeBehaviour(OTVOverlayBehaviour behaviour, CompletionAction callback);
  /// Pending completion actions, oldest first.
  const std::deque<CompletionAction>& completionHandlers() const { return completionHandlers_; }
  virtual void callbackAdd(CompletionAction callback);
  /// Takes the oldest pending action off the queue and runs it; nothing when the queue is empty.
  virtual void callbackExecuteAndRemove();
  /// Alpha 0 at once, then to the opacity.
  virtual void fadeIn(CompletionAction callback);
  /// To alpha 0.
  virtual void fadeOut(CompletionAction callback);
  /// From alpha 0 and half the size about the same centre, to the opacity and the frame it had.
  virtual void grow(CompletionAction callback);
  /// To alpha 0 and half the size about the same centre.
  virtual void shrink(CompletionAction callback);
  /// Slides in from just beyond an edge of the superview's bounds to the frame it had, or from its
  /// frame out beyond an edge, at the opacity. Takes the eight slide behaviours.
  virtual void slide(OTVOverlayBehaviour behaviour, CompletionAction callback);
  /// Slides in from beyond an edge with an overshoot, on the centre's coordinate ("move" key);
  /// the frame does not change. Takes the four wobble behaviours.
  virtual void wobble(OTVOverlayBehaviour behaviour, CompletionAction callback);
  /// Shrinks towards a tenth while drifting and fading out, on the layer only; the faded opacity
  /// holds until the view comes to rest or goes back to `unknown`. Takes the four zoom-out
  /// behaviours.
  virtual void zoomOut(OTVOverlayBehaviour behaviour, CompletionAction callback);

 private:
  /// This view, held, for completions that must keep it alive until they have run.
  std::shared_ptr<OTVOverlayView> retained();
  /// An action that runs the oldest pending callback, keeping the view alive until it has run.
  CompletionAction oldestCallbackRunner();
  /// Runs `changes` as a view animation of `animationDuration` seconds with the platform's
  /// default curve, ending with the oldest pending callback.
  void animateChanges(const std::function<void()>& changes);
  /// The alpha of the fully shown view: the opacity, 1 until it is set.
  double shownAlpha() const { return opacity_.value_or(1.0); }
  /// The size of the superview's bounds; zero without a superview.
  platform::ui::Size containerSize() const;
  /// Whether a view that has left starts again by its record's `goLiveEvery` settings.
  bool repeats() const;

  bool isAnimating_ = false;
  OTVOverlay overlay_;
  OTVContainer container_;
  OTVOverlayBehaviour behaviourOnClick_ = OTVOverlayBehaviour::openUrl;
  OTVOverlayBehaviour behaviourOnEnter_ = OTVOverlayBehaviour::none;
  OTVOverlayBehaviour behaviourOnExit_ = OTVOverlayBehaviour::none;
  std::optional<platform::foundation::Url> targetUrl_;
  std::optional<double> opacity_;
  OTVOverlayState state_ = OTVOverlayState::unknown;
  double startupTimestamp_ = 0;
  // The elapsed time of the latest tick (or of `start`): the moment a leaving view left.
  double latestElapsed_ = 0;
  // Set once the view has entered `start`: a `goLiveAt` view starts by its start time only once.
  bool hasStarted_ = false;
  // Counts the enter and exit behaviours started and the returns to `unknown`: the completion of
  // a behaviour that a later one (or the view's leaving) superseded changes nothing.
  std::uint64_t behaviourRun_ = 0;
  // The container the view entered in: a view taken out of it (its record changed or removed)
  // has left, and the end of its enter animation neither rests it nor reports it shown.
  std::weak_ptr<platform::ui::View> enteredIn_;
  std::weak_ptr<OTVOverlayViewDelegate> delegate_;
  std::deque<CompletionAction> completionHandlers_;
};

}  // namespace otv
