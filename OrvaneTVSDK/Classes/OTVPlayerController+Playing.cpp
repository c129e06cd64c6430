// Playing: a stream URL alone, a channel by id (the channel request and its three steps), play,
// pause and stop.

#include <utility>

#include "Helpers/KeenHelper.h"
#include "OTVPlayerController.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace otv {

namespace {

constexpr const char* kChannelRequestHint =
    " Error of retrieving a channel info. Please check if a channelID is exists, if it entered correctly and try "
    "again.";

}  // namespace

void OTVPlayerController::playWithStreamUrl(const std::string& streamUrl) {
  // The channel's watches and record stay; only its pending answer and held start-up work are
  // dropped.
  ++channelPlay_.generation;
  dropStartup();
  pausedForConnectionLoss_ = false;
  playback_ = Playback::streamUrl;
  streamUrl_ = streamUrl;
  if (playerEngine) playerEngine->play(streamUrl);
}

void OTVPlayerController::play(const std::string& channelId) { play(channelId, std::nullopt, std::nullopt); }

void OTVPlayerController::play(const std::string&, const std::string&) {}

void OTVPlayerController::play(const std::string& channelId, const std::optional<std::string>& src,
                               std::optional<OTVPlatformType> platformType) {
  // Before the monitor's first answer its status is no more than a guess: the gate waits for it.
  if (awaitsReachabilityAnswer())
    return waitForReachabilityAnswer({channelId, src, platformType, channelPlay_.generation});
  if (reachabilityManager &&
      reachabilityManager->status().state == platform::net::ReachabilityStatus::State::notReachable) {
    if (tellHostOfFailure(OTVPlayerError::noInternetConnection, std::nullopt) && playerEngine) {
      playerEngine->stateMessage("No internet connection");
    }
    return;
  }
  ChannelPlay next;
  next.channelId = channelId;
  next.src = src;
  next.platformType = platformType;
  // Until the new record arrives the last one stays: a failed request asks for its configuration.
  next.channel = std::move(channelPlay_.channel);
  const auto generation = beginChannelPlay(std::move(next));
  pausedForConnectionLoss_ = false;
  if (playerEngine) playerEngine->stateLoading();
  if (!networkingService) return;

  // Each step holds the controller only weakly and returns when a newer play or a stop came first.
  auto current = [weak = weak_from_this(), generation]() -> std::shared_ptr<OTVPlayerController> {
    auto controller = weak.lock();
    return controller && controller->channelPlay_.generation == generation ? controller : nullptr;
  };
  networkingService->fetchChannelDetails(channelId)
      .then([current, channelId](const OTVChannel& record) {
        if (auto controller = current()) controller->channelDidArrive(record, channelId);
      })
      .catch_([current](const platform::runtime::Error& error) {
        if (auto controller = current()) controller->channelDidFail(error);
      })
      .always([current, channelId] {
        // Whatever the answer, after the held start-up work: its watch's first value would come
        // back while the request or the stream's first requests are out.
        if (auto controller = current())
          controller->afterStartup([self = controller.get(), channelId] { self->finishChannelPlay(channelId); });
      });
}

void OTVPlayerController::finishChannelPlay(const std::string& channelId) {
  getChannelConfiguration();
  if (databaseService) {
    databaseService->startMonitoringChannel(channelId);
    channelPlay_.statusWatchId = channelId;
  }
}

void OTVPlayerController::channelDidArrive(const OTVChannel& record, const std::string& channelId) {
  channelPlay_.channel = record;
  const std::shared_ptr<OTVStream> stream = record.live;
  if (!stream || !(stream->live() || stream->vod())) return showOffline();
  // A stream with nothing to play counts as offline.
  const std::optional<std::string> url = channelPlay_.src ? channelPlay_.src : stream->src();
  if (!url) return showOffline();
  OTVPlatformType type = OTVPlatformType::unknown;
  if (channelPlay_.platformType) {
    type = *channelPlay_.platformType;
  } else if (stream->platform()) {
    type = stream->platform()->getPlatformType();
  }

  const auto generation = channelPlay_.generation;
  playback_ = Playback::channel;
  // The overlays container comes first: the system player view reports `playing` from inside
  // the play call, and only a `playing` that follows the container's preparation starts its
  // overlays (a container prepared after it would wait for the next pause and play).
  if (overlayEngine) overlayEngine->prepare(record);
  if (playerEngine) {
    holdStartup();
    playerEngine->play(stream->live(), *url, record.bannerUrl.value_or(""), type);
  }
  // The player reports the stream's first states to the host from inside that call; a play or a
  // stop begun there leaves the rest of this answer stale.
  if (channelPlay_.generation != generation) return;
  afterStartup([this, record, channelId] {
    const OTVStream& stream = *record.live;
    if (!stream.live()) {
      KeenHelper::instance()->addPlayingStreamOrVODEvent(record);
      return;
    }
    if (databaseService) {
      databaseService->startMonitoringOverlays(channelId);
      channelPlay_.overlaysWatchId = channelId;
      if (stream.id()) {
        databaseService->registerConcurrentViewer(channelId, *stream.id());
        channelPlay_.presenceRegistered = true;
      }
    }
    KeenHelper::instance()->addPlayingLiveChannelEvent(record);
  });
}

void OTVPlayerController::holdStartup() {
  channelPlay_.holdingStartup = true;
  channelPlay_.startupDeadline =
      platform::runtime::RunLoop::main().schedule(kStartupHoldSeconds, false, [weak = weak_from_this()] {
        if (auto controller = weak.lock()) controller->releaseStartup();
      });
}

void OTVPlayerController::afterStartup(std::function<void()> step) {
  if (channelPlay_.holdingStartup) {
    channelPlay_.heldStartup.push_back(std::move(step));
  } else {
    step();
  }
}

void OTVPlayerController::releaseStartup() {
  auto steps = std::exchange(channelPlay_.heldStartup, {});
  dropStartup();
  for (auto& step : steps) step();
}

void OTVPlayerController::dropStartup() {
  channelPlay_.holdingStartup = false;
  channelPlay_.heldStartup.clear();
  // Its time-out must not release a later play's work.
  channelPlay_.startupDeadline.cancel();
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
  const auto generation = channelPlay_.generation;
  if (auto delegate = _playbackDelegate) delegate->playerDidFail(error, message);
  return channelPlay_.generation == generation;
}

void OTVPlayerController::getChannelConfiguration() {
  const auto& channel = channelPlay_.channel;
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
  pausedForConnectionLoss_ = false;
  playback_ = Playback::none;
  // The channel play ends before the player reports its stop, so that a play the host begins
  // from that report stands.
  beginChannelPlay({});
  if (playerEngine) playerEngine->stop();
}

std::uint64_t OTVPlayerController::beginChannelPlay(ChannelPlay next) {
  endChannelPlay();
  next.generation = channelPlay_.generation + 1;
  channelPlay_ = std::move(next);
  return channelPlay_.generation;
}

void OTVPlayerController::endChannelPlay() {
  if (databaseService) {
    if (channelPlay_.statusWatchId) databaseService->stopMonitoringChannel(*channelPlay_.statusWatchId);
    if (channelPlay_.overlaysWatchId) databaseService->stopMonitoringOverlays(*channelPlay_.overlaysWatchId);
    if (channelPlay_.presenceRegistered) databaseService->unregisterConcurrentViewer();
  }
  channelPlay_.statusWatchId.reset();
  channelPlay_.overlaysWatchId.reset();
  channelPlay_.presenceRegistered = false;
  dropStartup();
}

}  // namespace otv
