#include "Services/PlayerEngine/OTVPlayerEngine.h"

#include <string_view>
#include <utility>
#include <vector>

#include "Common/Constants.h"
#include "Helpers/Twitch/TwitchChannelName.h"
#include "Helpers/Twitch/TwitchStreamRetriever.h"
#include "Platform/Foundation/LogText.h"
#include "Platform/Runtime/Log.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewFactory.h"

namespace otv {

namespace {

using platform::runtime::Log;
using platform::ui::AutoresizingMask;
using platform::ui::View;

constexpr AutoresizingMask kFlexibleSize = AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight;

// An address as the console shows it: without its query and fragment, which may carry secrets
// (a Twitch playlist's access token), and on one line.
std::string addressForLog(std::string_view address) {
  return platform::foundation::oneLineText(address.substr(0, address.find_first_of("?#")));
}

}  // namespace

std::shared_ptr<OTVPlayerEngine> OTVPlayerEngine::make(std::shared_ptr<View> rootView) {
  auto engine = std::make_shared<OTVPlayerEngine>(Key{}, std::move(rootView));
  // The controls layer refers back to the engine, which needs the engine's shared owner first.
  engine->addStateLayer();
  engine->addOverlaysLayer();
  engine->addControlsLayer();
  return engine;
}

OTVPlayerEngine::OTVPlayerEngine(Key, std::shared_ptr<View> rootView) : rootView_(std::move(rootView)) {}

OTVPlayerEngine::~OTVPlayerEngine() {
  // The list goes first and the state layer before the player view, so that whatever the view
  // reports while it stops reaches nobody.
  removeAllPlaybackDelegates();
  removeControlsLayer();
  removeOverlaysLayer();
  removeStateLayer();
  removePlayer();
}

// Layers.

void OTVPlayerEngine::addStateLayer() {
  stateView_ = std::make_shared<OTVPlayerEngineStateLayerView>(rootView_->bounds());
  stateView_->setAutoresizingMask(kFlexibleSize);
  rootView_->addSubview(stateView_);
}

void OTVPlayerEngine::removeStateLayer() {
  if (!stateView_) return;
  stateView_->removeFromSuperview();
  stateView_.reset();
}

void OTVPlayerEngine::addOverlaysLayer() {
  overlaysLayerView_ = std::make_shared<View>(rootView_->bounds());
  overlaysLayerView_->setAutoresizingMask(kFlexibleSize);
  rootView_->addSubview(overlaysLayerView_);
}

void OTVPlayerEngine::removeOverlaysLayer() {
  if (!overlaysLayerView_) return;
  overlaysLayerView_->removeFromSuperview();
  overlaysLayerView_.reset();
}

void OTVPlayerEngine::addControlsLayer() {
  controlsLayerView_ = std::make_shared<OTVPlayerControlsLayerView>(rootView_->bounds());
  controlsLayerView_->setPlayerEngine(std::static_pointer_cast<OTVPlayerEngineProtocol>(shared_from_this()));
  controlsLayerView_->setAutoresizingMask(kFlexibleSize);
  rootView_->addSubview(controlsLayerView_);
  if (overlaysLayerView_) {
    controlsLayerView_->setFullScreenTapReceiver(*overlaysLayerView_);
  } else {
    Log::line("ERROR: Can't observe full screen touches. Overlays layer can't be found.");
  }
  addPlaybackDelegate(controlsLayerView_);
  isPlaybackControlsEnabled_ = true;
}

void OTVPlayerEngine::removeControlsLayer() {
  if (controlsLayerView_) {
    // A layer taken away listens no more, so it can go (switching the controls off and on must
    // not pile up layers that still react to every report).
    if (playbackDelegates_) {
      std::erase_if(*playbackDelegates_, [&](const auto& listener) {
        const auto alive = listener.lock();
        return !alive || alive == controlsLayerView_;
      });
    }
    controlsLayerView_->tearDown();
    controlsLayerView_->removeFromSuperview();
    controlsLayerView_.reset();
  }
  isPlaybackControlsEnabled_ = false;
}

void OTVPlayerEngine::setIsPlaybackControlsEnabled(bool enabled) {
  if (enabled == isPlaybackControlsEnabled_) return;
  isPlaybackControlsEnabled_ = enabled;
  if (enabled) {
    addControlsLayer();
  } else {
    removeControlsLayer();
  }
}

void OTVPlayerEngine::setLayersHidden(bool hidden) {
  if (overlaysLayerView_) overlaysLayerView_->setHidden(hidden);
  if (controlsLayerView_) controlsLayerView_->setHidden(hidden);
}

// Player view.

OTVPlayerState OTVPlayerEngine::getPlayerState() {
  return playerView_ ? playerView_->currentState() : OTVPlayerState::unknown;
}

void OTVPlayerEngine::preparePlayer(OTVPlatformType platformType) {
  removePlayer();
  playerView_ = customPlayerView_ ? customPlayerView_ : OTVPlayerViewFactory::createPlayerView(platformType);
  playerView_->setFrame(rootView_->bounds());
  playerView_->setAutoresizingMask(kFlexibleSize);
  playerView_->setPlaybackDelegate(std::static_pointer_cast<OTVPlayerViewPlayback>(shared_from_this()));
  rootView_->insertSubview(playerView_, stateView_);
}

void OTVPlayerEngine::removePlayer() {
  if (!playerView_) return;
  // Out of the field first: a listener that calls back into the engine while the view reports its
  // stop finds no view to stop a second time.
  const auto view = std::exchange(playerView_, nullptr);
  const bool silent = playerViewStoppedSilently_;
  playerViewStoppedSilently_ = false;
  view->stop(silent);
  view->removeFromSuperview();
  // Whatever a replaced view still reports (a custom view stopping late) reaches nobody.
  view->setPlaybackDelegate({});
}

// Listeners.

void OTVPlayerEngine::addPlaybackDelegate(std::weak_ptr<OTVPlayerViewPlayback> playbackDelegate) {
  if (!playbackDelegates_) playbackDelegates_.emplace();
  std::erase_if(*playbackDelegates_, [](const auto& listener) { return listener.expired(); });
  playbackDelegates_->push_back(std::move(playbackDelegate));
}

void OTVPlayerEngine::removeAllPlaybackDelegates() {
  if (playbackDelegates_) playbackDelegates_->clear();
}

template <typename Report>
void OTVPlayerEngine::tellListeners(const Report& report) {
  // A listener may let the engine go (a new container view); it lives until this report ends.
  const auto self = shared_from_this();
  if (!playbackDelegates_) return;
  std::vector<std::shared_ptr<OTVPlayerViewPlayback>> listeners;
  for (const auto& listener : *playbackDelegates_) {
    if (auto alive = listener.lock()) listeners.push_back(std::move(alive));
  }
  for (const auto& listener : listeners) report(*listener);
}

void OTVPlayerEngine::playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) {
  // The engine outlives a listener that lets it go until the state layer is updated as well.
  const auto self = shared_from_this();
  const auto stateLayerUpdatesBefore = stateLayerUpdates_;
  tellListeners([&](OTVPlayerViewPlayback& listener) { listener.playerView(playerView, didChangeToState); });
  // What a listener put on the state layer meanwhile (a stop, a new play, a message, or the
  // reports those made) is newer than this report and stays.
  if (stateLayerUpdates_ != stateLayerUpdatesBefore) return;
  switch (didChangeToState) {
    case OTVPlayerState::playing:
    case OTVPlayerState::paused:
      setState(OTVPlayerEngineState::none);
      break;
    case OTVPlayerState::stopped:
      setState(OTVPlayerEngineState::offlineCover);
      break;
    case OTVPlayerState::unknown:
    case OTVPlayerState::buffering:
    case OTVPlayerState::ready:
      break;
  }
}

void OTVPlayerEngine::playerView(OTVPlayerView& playerView, float didPlayTime) {
  tellListeners([&](OTVPlayerViewPlayback& listener) { listener.playerView(playerView, didPlayTime); });
}

void OTVPlayerEngine::playerViewDidFail(OTVPlayerView& playerView, const std::string& description) {
  tellListeners([&](OTVPlayerViewPlayback& listener) { listener.playerViewDidFail(playerView, description); });
}

void OTVPlayerEngine::playerViewDidShowFirstPicture(OTVPlayerView& playerView) {
  tellListeners([&](OTVPlayerViewPlayback& listener) { listener.playerViewDidShowFirstPicture(playerView); });
}

// Playback.

void OTVPlayerEngine::play() {
  if (playerView_) playerView_->play();
}

void OTVPlayerEngine::playAfterLoosedNetworkConnection(bool afterLoosedNetworkConnection) {
  if (!afterLoosedNetworkConnection) {
    play();
    return;
  }
  playWithM3u8(isLive_, playbackUrl_.value_or(""), coverUrl_.value_or(""), platformType_);
}

void OTVPlayerEngine::play(const std::string& m3u8) { play(m3u8, OTVPlatformType::unknown); }

void OTVPlayerEngine::play(const std::string& m3u8, OTVPlatformType platformType) {
  ++playGeneration_;
  preparePlayer(platformType);
  playerView_->play(m3u8);
}

void OTVPlayerEngine::play(bool isLive, const std::string& channelUrl, const std::string& coverUrl,
                           OTVPlatformType platformType) {
  if (platformType == OTVPlatformType::videoTwitch) {
    resolveTwitchChannel(isLive, channelUrl, coverUrl);
  } else {
    playWithM3u8(isLive, channelUrl, coverUrl, platformType);
  }
}

void OTVPlayerEngine::resolveTwitchChannel(bool isLive, const std::string& channelUrl, const std::string& coverUrl) {
  // Every play makes an older exchange stale, also one that ends here for want of a channel.
  const auto generation = ++playGeneration_;
  const auto channelName = twitchChannelName(channelUrl);
  if (!channelName) {
    Log::line("OTVPlayerEngine, play: no Twitch channel name");
    return;
  }
  // The view in place goes now: its stop must not reach the listeners once the new stream's
  // overlays may have arrived.
  removePlayer();
  auto retriever = std::make_shared<TwitchStreamRetriever>(Constants::Twitch::streamAppId());
  const auto self = shared_from_this();
  retriever->getStreamUrl(*channelName)
      .then([self, generation, isLive, coverUrl](const platform::foundation::Url& url) {
        if (generation != self->playGeneration_) return;
        const std::string address = url.toString();
        Log::line("Twitch: stream url=" + addressForLog(address));
        self->playWithM3u8(isLive, address, coverUrl, OTVPlatformType::videoTwitch);
      })
      .catch_([self, generation](const platform::runtime::Error& error) {
        if (generation != self->playGeneration_) return;
        Log::line("error " + error.description());
      });
}

void OTVPlayerEngine::playWithM3u8(bool isLive, const std::string& m3u8, const std::string& coverUrl,
                                   OTVPlatformType platformType) {
  removePlayer();
  isLive_ = isLive;
  playbackUrl_ = m3u8;
  coverUrl_ = coverUrl;
  platformType_ = platformType;
  setState(OTVPlayerEngineState::loadingCover, coverUrl);
  setLayersHidden(false);
  if (controlsLayerView_) controlsLayerView_->setIsLive(isLive_);
  Log::line("play channelId: play url=" + addressForLog(m3u8));
  play(m3u8, platformType);
}

void OTVPlayerEngine::pause() {
  if (playerView_) playerView_->pause();
}

void OTVPlayerEngine::pauseWhileLooseNetworkConnection(bool whileLooseNetworkConnection) {
  if (!whileLooseNetworkConnection) {
    pause();
    return;
  }
  if (playerView_) {
    playerView_->pause();
    playerView_->stop(true);
    playerViewStoppedSilently_ = true;
  }
  setState(OTVPlayerEngineState::message, "No internet connection");
  setLayersHidden(true);
}

void OTVPlayerEngine::stop() {
  ++playGeneration_;
  // A stop is always heard, also from a view a connection loss stopped silently.
  playerViewStoppedSilently_ = false;
  removePlayer();
  setLayersHidden(true);
  setState(OTVPlayerEngineState::message, "Stream is stopped");
}

// State layer.

void OTVPlayerEngine::setState(OTVPlayerEngineState state, const std::optional<std::string>& data) {
  ++stateLayerUpdates_;
  if (stateView_) stateView_->setState(state, data);
}

void OTVPlayerEngine::stateNone() { setState(OTVPlayerEngineState::none); }

void OTVPlayerEngine::stateLoading() { setState(OTVPlayerEngineState::loadingIndicator); }

void OTVPlayerEngine::stateOfflineCover() { setState(OTVPlayerEngineState::offlineCover, "Channel is offline"); }

void OTVPlayerEngine::stateMessage(const std::optional<std::string>& text) {
  setState(OTVPlayerEngineState::message, text);
}

}  // namespace otv
