#include "OTVPlayerController.h"

#include <utility>

#include "Common/Constants.h"
#include "Helpers/KeenHelper.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"

namespace otv {

namespace {

// The REST API's host stands for the network the SDK needs.
std::shared_ptr<platform::net::ReachabilityMonitor> makeReachabilityMonitor() {
  const auto api = platform::foundation::Url::parse(Constants::Api::host());
  const std::string host = api && api->host() ? *api->host() : std::string();
  return platform::net::ReachabilityMonitor::create(host);
}

template <typename Made, typename Maker>
Made makeWith(const Maker& maker) {
  return maker ? maker() : Made();
}

}  // namespace

std::shared_ptr<OTVPlayerController> OTVPlayerController::make() {
  return make(OTVPlayerControllerFactories::defaults());
}

std::shared_ptr<OTVPlayerController> OTVPlayerController::make(OTVPlayerControllerFactories factories) {
  auto controller = std::make_shared<OTVPlayerController>(Key{}, std::move(factories));
  controller->prepare();
  return controller;
}

OTVPlayerController::OTVPlayerController(Key, OTVPlayerControllerFactories factories)
    : factories_(std::move(factories)), reachabilityManager(makeReachabilityMonitor()) {
  networkingService = makeWith<std::shared_ptr<OTVNetworkingServiceProtocol>>(factories_.makeNetworkingService);
  databaseService = makeWith<std::shared_ptr<OTVDatabaseServiceProtocol>>(factories_.makeDatabaseService);
}

OTVPlayerController::~OTVPlayerController() {
  if (reachabilityManager) reachabilityManager->stopListening();
  // The watches and the presence record end here also when someone else still holds the service.
  endChannelPlay();
}

void OTVPlayerController::prepare() {
  if (databaseService) databaseService->setDelegate(weak_from_this());
  listenForReachability();
  KeenHelper::instance();
}

void OTVPlayerController::listenForReachability() {
  if (!reachabilityManager) return;
  reachabilityManager->setListener([weak = weak_from_this()](const platform::net::ReachabilityStatus& status) {
    auto controller = weak.lock();
    if (!controller) return;
    controller->reachabilityDidChange(status);
    controller->reachabilityAnswered();
  });
  reachabilityManager->startListening();
}

bool OTVPlayerController::awaitsReachabilityAnswer() const {
  return reachabilityManager && !reachabilityAnswered_ &&
         reachabilityManager->status().state == platform::net::ReachabilityStatus::State::undetermined;
}

void OTVPlayerController::waitForReachabilityAnswer(WaitingPlay play) {
  waitingPlay_ = std::move(play);
  if (reachabilityWait_.isValid()) return;
  reachabilityWait_ =
      platform::runtime::RunLoop::main().schedule(kReachabilityAnswerSeconds, false, [weak = weak_from_this()] {
        if (auto controller = weak.lock()) controller->reachabilityAnswered();
      });
}

void OTVPlayerController::reachabilityAnswered() {
  reachabilityAnswered_ = true;
  reachabilityWait_.cancel();
  auto waiting = std::exchange(waitingPlay_, std::nullopt);
  if (waiting && waiting->generation == channelPlay_.generation)
    play(waiting->channelId, waiting->src, waiting->platformType);
}

void OTVPlayerController::setContainerView(std::shared_ptr<platform::ui::View> view) {
  if (!view) return;
  retireEngines();
  _containerView = std::move(view);
  if (factories_.makePlayerEngine) playerEngine = factories_.makePlayerEngine(_containerView);
  if (!playerEngine) return;
  if (_isPlaybackControlsEnabled) playerEngine->setIsPlaybackControlsEnabled(*_isPlaybackControlsEnabled);
  playerEngine->addPlaybackDelegate(weak_from_this());
  auto overlaysLayer = playerEngine->getOverlaysLayer();
  if (!overlaysLayer || !factories_.makeOverlayEngine) {
    platform::runtime::Log::line("Can't get overlays layer for overlay engine.");
    return;
  }
  overlayEngine = factories_.makeOverlayEngine(std::move(overlaysLayer));
  if (!overlayEngine) return;
  overlayEngine->setDelegate(weak_from_this());
  playerEngine->addPlaybackDelegate(overlayEngine);
}

void OTVPlayerController::retireEngines() {
  pausedForConnectionLoss_ = false;
  playback_ = Playback::none;
  overlayEngine.reset();
  // Nothing the old player does from here on reaches the host; its teardown takes its layers
  // and player view out of the old container once the last reference goes.
  if (auto old = std::exchange(playerEngine, nullptr)) {
    old->removeAllPlaybackDelegates();
    old->stop();
  }
}

std::shared_ptr<OTVPlayerView> OTVPlayerController::customPlayer() const {
  return playerEngine ? playerEngine->customPlayer() : nullptr;
}

void OTVPlayerController::setCustomPlayer(std::shared_ptr<OTVPlayerView> player) {
  if (playerEngine) playerEngine->setCustomPlayer(std::move(player));
}

void OTVPlayerController::setIsPlaybackControlsEnabled(bool enabled) {
  _isPlaybackControlsEnabled = enabled;
  if (playerEngine) playerEngine->setIsPlaybackControlsEnabled(enabled);
}

}  // namespace otv
