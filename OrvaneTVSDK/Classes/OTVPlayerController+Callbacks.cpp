// What the controller does when called back: reachability changes, the database service's
// overlay records, the player engine's states and play times, and the overlay engine's reports.

#include "Helpers/KeenHelper.h"
#include "OTVPlayerController.h"
#include "Platform/Runtime/Log.h"

namespace otv {

void OTVPlayerController::reachabilityDidChange(const platform::net::ReachabilityStatus& status) {
  platform::runtime::Log::line("Network Status Changed: " + status.text());
  const bool isReachable = status.state != platform::net::ReachabilityStatus::State::notReachable;
  if (auto delegate = _playbackDelegate) delegate->networkReachabilityDidChange(isReachable);
  const auto delegate = _playbackDelegate;
  const bool resume = delegate && delegate->shouldResumePlaybackAfterConnectionLoss();
  if (!playerEngine) return;

  if (!isReachable) {
    if (playerEngine->getPlayerState() != OTVPlayerState::playing) return;
    if (resume) {
      playerEngine->pauseWhileLooseNetworkConnection(true);
      pausedForConnectionLoss_ = true;
    } else {
      playerEngine->stop();
    }
    return;
  }
  // Only what the loss paused comes back; a player the host paused or stopped stays so.
  if (!resume || !pausedForConnectionLoss_) return;
  pausedForConnectionLoss_ = false;
  if (playback_ == Playback::streamUrl) {
    playerEngine->playWithM3u8(false, streamUrl_, "", OTVPlatformType::unknown);
  } else {
    playerEngine->playAfterLoosedNetworkConnection(true);
  }
}

void OTVPlayerController::channelDidChangeStatus(const std::string&, const std::optional<std::string>&, bool) {}

void OTVPlayerController::channelDidChangeOverlay(const std::string& channelId,
                                                  OTVDatabaseServiceOverlayOperation operation,
                                                  const OTVOverlay& overlay) {
  if (!overlayEngine || channelPlay_.channelId != channelId) return;
  switch (operation) {
    case OTVDatabaseServiceOverlayOperation::added:
      overlayEngine->addOverlayView(overlay);
      break;
    case OTVDatabaseServiceOverlayOperation::changed:
      overlayEngine->updateOverlayView(overlay);
      break;
    case OTVDatabaseServiceOverlayOperation::removed:
      if (overlay.id) overlayEngine->removeOverlayView(*overlay.id);
      break;
  }
}

void OTVPlayerController::overlayDidChange(const std::string&, const std::string&, const OTVOverlay&) {}

void OTVPlayerController::playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) {
  if (auto delegate = _playbackDelegate) delegate->playerDidChange(didChangeToState);
  // The held start-up work goes once the stream has started or was paused. A `stopped` may come
  // from the view the new stream replaced, from inside the play call: it does not count.
  const bool started = didChangeToState == OTVPlayerState::playing && !playerView.tellsFirstPicture();
  if (started || didChangeToState == OTVPlayerState::paused) releaseStartup();
}

void OTVPlayerController::playerViewDidShowFirstPicture(OTVPlayerView&) { releaseStartup(); }

void OTVPlayerController::playerView(OTVPlayerView&, float didPlayTime) {
  if (auto delegate = _playbackDelegate) delegate->playerDidPlay(didPlayTime);
}

void OTVPlayerController::playerViewDidFail(OTVPlayerView&, const std::string& description) {
  // The one error that comes with a message: the stream's server did not give a playable
  // stream, and a host already shows this error's message.
  tellHostOfFailure(OTVPlayerError::badServerResponse, "The stream could not be played: " + description);
  releaseStartup();
}

void OTVPlayerController::overlayDidShow(const OTVOverlay& overlay) {
  if (const auto& channel = channelPlay_.channel) KeenHelper::instance()->addOverlayShowEvent(*channel, overlay);
}

void OTVPlayerController::requiredToOpenUrl(const OTVOverlay& overlay, const platform::foundation::Url&) {
  if (playerEngine) playerEngine->pause();
  if (const auto& channel = channelPlay_.channel) KeenHelper::instance()->addOverlayClickEvent(*channel, overlay);
}

}  // namespace otv
