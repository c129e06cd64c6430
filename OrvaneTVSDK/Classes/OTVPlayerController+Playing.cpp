// Playing: a stream URL alone, a channel by id (the channel request and its three steps), play,
// pause and stop.

#include <utility>

#include "Helpers/KeenHelper.h"
#include "OTVPlayerController.h"
#include "Platform/Runtime/Log.h"

namespace otv {

namespace {

constexpr const char* kChannelRequestHint =
    " Error of retrieving a channel info. Please check if a channelID is exists, if it entered correctly and try "
    "again.";

}  // namespace

void OTVPlayerController::playWithStreamUrl(const std::string& streamUrl) {
  ++generation_;
  pausedForConnectionLoss_ = false;
  playback_ = Playback::streamUrl;
  streamUrl_ = streamUrl;
  if (playerEngine) playerEngine->play(streamUrl);
}

void OTVPlayerController::play(const std::string& channelId) { play(channelId, std::nullopt, std::nullopt); }

void OTVPlayerController::play(const std::string&, const std::string&) {}

void OTVPlayerController::play(const std::string& channelId, const std::optional<std::string>& src,
                               std::optional<OTVPlatformType> platformType) {
  if (reachabilityManager &&
      reachabilityManager->status().state == platform::net::ReachabilityStatus::State::notReachable) {
    if (tellHostOfFailure(OTVPlayerError::noInternetConnection, std::nullopt) && playerEngine) {
      playerEngine->stateMessage("No internet connection");
    }
    return;
  }
  const auto generation = ++generation_;
  endChannelWatches();
  pausedForConnectionLoss_ = false;
  playingChannelId_ = channelId;
  this->src = src;
  this->platformType = platformType;
  if (playerEngine) playerEngine->stateLoading();
  if (!networkingService) return;

  // Each step holds the controller only weakly and returns when a newer play or a stop came first.
  auto current = [weak = weak_from_this(), generation]() -> std::shared_ptr<OTVPlayerController> {
    auto controller = weak.lock();
    return controller && controller->generation_ == generation ? controller : nullptr;
  };
  networkingService->fetchChannelDetails(channelId)
      .then([current, channelId](const OTVChannel& record) {
        if (auto controller = current()) controller->channelDidArrive(record, channelId);
      })
      .catch_([current](const platform::runtime::Error& error) {
        if (auto controller = current()) controller->channelDidFail(error);
      })
      .always([current, channelId] {
        if (auto controller = current()) controller->channelRequestDidSettle(channelId);
      });
}

void OTVPlayerController::channelDidArrive(const OTVChannel& record, const std::string& channelId) {
  channel = record;
  const std::shared_ptr<OTVStream> stream = record.live;
  if (!stream || !(stream->live() || stream->vod())) return showOffline();
  // A stream with nothing to play counts as offline.
  const std::optional<std::string> url = src ? src : stream->src();
  if (!url) return showOffline();
  OTVPlatformType type = OTVPlatformType::unknown;
  if (platformType) {
    type = *platformType;
  } else if (stream->platform()) {
    type = stream->platform()->getPlatformType();
  }

  const auto generation = generation_;
  playback_ = Playback::channel;
  // The overlays container comes first: the system player view reports `playing` from inside
  // the play call, and only a `playing` that follows the container's preparation starts its
  // overlays (a container prepared after it would wait for the next pause and play).
  if (overlayEngine) overlayEngine->prepare(record);
  if (playerEngine) playerEngine->play(stream->live(), *url, record.bannerUrl.value_or(""), type);
  // The player reports the stream's first states to the host from inside that call; a play or a
  // stop begun there leaves the rest of this answer stale.
  if (generation_ != generation) return;
  if (stream->live()) {
    if (databaseService) {
      databaseService->startMonitoringOverlays(channelId);
      overlaysWatchId_ = channelId;
      if (stream->id()) {
        databaseService->registerConcurrentViewer(channelId, *stream->id());
        presenceRegistered_ = true;
      }
    }
    KeenHelper::instance()->addPlayingLiveChannelEvent(record);
  } else {
    KeenHelper::instance()->addPlayingStreamOrVODEvent(record);
  }
}

void OTVPlayerController::showOffline() {
  if (!tellHostOfFailure(OTVPlayerError::channelIsOffline, std::nullopt) || !playerEngine) return;
  playerEngine->stop();
  playerEngine->stateOfflineCover();
}

void OTVPlayerController::channelDidFail(const platform::runtime::Error& error) {
  if (!tellHostOfFailure(OTVPlayerError::badServerResponse, error.description() + kChannelRequestHint)) return;
  if (playerEngine) playerEngine->stateNone();
}

bool OTVPlayerController::tellHostOfFailure(OTVPlayerError error, const std::optional<std::string>& message) {
  const auto generation = generation_;
  if (auto delegate = _playbackDelegate) delegate->playerDidFail(error, message);
  return generation_ == generation;
}

void OTVPlayerController::channelRequestDidSettle(const std::string& channelId) {
  getChannelConfiguration();
  if (!databaseService) return;
  databaseService->startMonitoringChannel(channelId);
  statusWatchId_ = channelId;
}

void OTVPlayerController::getChannelConfiguration() {
  if (!networkingService || !channel || !channel->id) return;
  networkingService->fetchChannelConfiguration(*channel->id).then([](const OTVChannelConfiguration&) {
    platform::runtime::Log::line("The channel configuration has been retrieved.");
  });
}

void OTVPlayerController::play() {
  pausedForConnectionLoss_ = false;
  if (playerEngine) playerEngine->play();
}

void OTVPlayerController::pause() {
  pausedForConnectionLoss_ = false;
  if (playerEngine) playerEngine->pause();
}

void OTVPlayerController::stop() {
  ++generation_;
  pausedForConnectionLoss_ = false;
  playback_ = Playback::none;
  if (playerEngine) playerEngine->stop();
  endChannelWatches();
  playingChannelId_.reset();
  channel.reset();
  src.reset();
  platformType.reset();
}

void OTVPlayerController::endChannelWatches() {
  if (databaseService) {
    if (statusWatchId_) databaseService->stopMonitoringChannel(*statusWatchId_);
    if (overlaysWatchId_) databaseService->stopMonitoringOverlays(*overlaysWatchId_);
    if (presenceRegistered_) databaseService->unregisterConcurrentViewer();
  }
  statusWatchId_.reset();
  overlaysWatchId_.reset();
  presenceRegistered_ = false;
}

}  // namespace otv
