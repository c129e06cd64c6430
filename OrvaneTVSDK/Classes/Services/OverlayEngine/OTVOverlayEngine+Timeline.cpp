// The overlay engine's one-second timeline, driven by the player's states, and the reports of its
// overlay views passed on to the delegate. Records and views live in OTVOverlayEngine.cpp.

#include <string>

#include "Platform/Foundation/UrlOpener.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Services/OverlayEngine/OTVOverlayEngine.h"

namespace otv {

using platform::runtime::Log;
using platform::runtime::RunLoop;

void OTVOverlayEngine::playerView(OTVPlayerView&, OTVPlayerState didChangeToState) {
  Log::line("OTVOverlayEngine: state=" + std::string(caseName(didChangeToState)));
  switch (didChangeToState) {
    case OTVPlayerState::playing:
      if (requiresStartTimeCounting()) {
        startTimeCounting();
        startOverlays();
      } else if (!timer_) {
        // Back from a pause or a stop: the count goes on from what it kept; the views have started.
        startTimeCounting();
      } else if (!isOverlaysHasBeenStarted_) {
        // A new container was prepared while the timeline ran.
        startOverlays();
      }
      break;
    case OTVPlayerState::paused:
      pauseTimeCounting();
      break;
    case OTVPlayerState::stopped:
      stopTimeCounting();
      setOverlays({});
      break;
    case OTVPlayerState::unknown:
    case OTVPlayerState::buffering:
    case OTVPlayerState::ready:
      break;
  }
}

void OTVOverlayEngine::playerView(OTVPlayerView&, float) { Log::line("OTVOverlayEngine: playTime"); }

void OTVOverlayEngine::startOverlays() {
  for (const auto& view : viewsOfRecords()) view->start(elapsedTime_);
  isOverlaysHasBeenStarted_ = true;
}

bool OTVOverlayEngine::requiresStartTimeCounting() const { return !timer_ && !isOverlaysHasBeenStarted_; }

void OTVOverlayEngine::startTimeCounting() {
  if (timer_) stopTimeCounting();
  // The timer refers to the engine without owning it, so a dropped engine goes (and cancels it).
  timer_ = RunLoop::main().schedule(1.0, true, [weak = weak_from_this()] {
    if (auto engine = weak.lock()) engine->timerTick();
  });
}

void OTVOverlayEngine::pauseTimeCounting() {
  if (!timer_) return;
  timer_->cancel();
  timer_.reset();
}

void OTVOverlayEngine::stopTimeCounting() {
  elapsedTime_ = 0;
  pauseTimeCounting();
}

void OTVOverlayEngine::timerTick() {
  elapsedTime_ += 1.0;
  // Records due by the next tick get their views first, so that they start on time.
  buildViews();
  for (const auto& view : viewsOfRecords()) view->timeChanged(elapsedTime_);
}

std::vector<std::shared_ptr<OTVOverlayView>> OTVOverlayEngine::viewsOfRecords() const {
  std::vector<std::shared_ptr<OTVOverlayView>> views;
  views.reserve(viewsById_.size());
  for (const auto& entry : viewsById_) {
    if (auto view = getOverlayView(entry.first); view && overlays_.contains(entry.first)) views.push_back(std::move(view));
  }
  return views;
}

void OTVOverlayEngine::overlayDidShow(OTVOverlayView&, const OTVOverlay& overlay) {
  if (auto listener = delegate()) listener->overlayDidShow(overlay);
}

void OTVOverlayEngine::overlayDidEnd(OTVOverlayView& overlayView, const OTVOverlay& overlay) {
  if (!overlay.id || getOverlayView(overlay.id).get() != &overlayView) return;
  ended_.push(*overlay.id);
  // Not from inside the view's own call: its room is taken on the next turn.
  if (!waiting_.empty()) requestTurn();
}

void OTVOverlayEngine::requiredToOpenUrl(OTVOverlayView&, const OTVOverlay& overlay,
                                         const platform::foundation::Url& url) {
  // A link of another scheme (file, javascript, an app's own...) would have the host or the
  // system act on what a broadcaster's record says: only web addresses go on.
  if (!url.hasHttpScheme()) {
    Log::line("OTVOverlayEngine: refused a link that is not a web address");
    return;
  }
  // The delegate may drop this engine (a new container view); the link is opened all the same.
  const auto keepAlive = weak_from_this().lock();
  if (auto listener = delegate()) listener->requiredToOpenUrl(overlay, url);
  platform::foundation::UrlOpener::shared().open(url);
}

}  // namespace otv
