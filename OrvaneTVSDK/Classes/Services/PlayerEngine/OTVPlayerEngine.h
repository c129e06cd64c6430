#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"
#include "Services/PlayerEngine/Layers/OTVPlayerControlsLayerView.h"
#include "Services/PlayerEngine/Layers/OTVPlayerEngineStateLayerView.h"
#include "Services/PlayerEngine/OTVPlayerEngineProtocol.h"

namespace otv {

/// Turns the host's container view into a player. Made with `make(rootView)`, it stacks in the
/// container, bottom to top above whatever the container held: the player view (once a play has
/// prepared one), the state layer, the overlays layer and the controls layer, each with the
/// container's bounds and a flexible width and height. A controls layer added again later goes
/// on top of everything.
///
/// Player views: every play prepares a fresh one from OTVPlayerViewFactory by platform type, or
/// puts the host's `customPlayer` back in for every type. A play first stops the view in place
/// (a loud `stop`, so its listeners hear `stopped`) and takes it out, before anything else and
/// before any asynchronous step; a view that a connection loss already stopped silently is
/// replaced silently. A replaced view reaches this engine no more.
///
/// Listeners hear every state, play time and failure of the current player view, in registration
/// order, each call finishing before the next; the list is read once per report, so a listener
/// added or the list emptied during a report changes nothing for that report. The engine does not
/// own its listeners: one that has gone is skipped. After the
/// listeners, a state updates the state layer: `playing` and `paused` clear it, `stopped` shows
/// the offline cover; `unknown`, `buffering` and `ready` leave it. A listener that changes the
/// state layer while it hears a report (a stop, a new play or a message from the host's state
/// callback) has the last word: that report then leaves the layer as the listener left it. A
/// failure changes no layer.
///
/// Twitch (`play(isLive, channelUrl, coverUrl, videoTwitch)`): the channel is the URL's query item
/// "channel" (see twitchChannelName); its playlist comes from a TwitchStreamRetriever with the
/// configured client id, and then plays as `playWithM3u8` with `videoTwitch`. A URL that names no
/// channel writes "OTVPlayerEngine, play: no Twitch channel name" and plays nothing. A failed
/// exchange writes "error " and the error's description and changes nothing else. An exchange
/// that settles after a newer play (however that play ends, also for want of a channel) or a
/// `stop()` changes nothing.
///
/// Ownership: the engine owns its layers, its player view and the custom player view, and keeps
/// the container alive. A pending Twitch exchange holds the engine until it settles; nothing else
/// holds it but its owner (its listeners, the controls layer and the player views refer to it
/// without owning it, and it owns none of them but the controls layer).
///
/// Console: "play channelId: play url=" and "Twitch: stream url=" show the address without its
/// query or fragment (a Twitch playlist's query holds its access token).
///
/// Destroying the engine empties the listener list, takes the controls, overlays and state
/// layers and the player view out of the container, and stops the player view without any
/// listener hearing of it. Main thread only.
class OTVPlayerEngine final : public OTVPlayerEngineProtocol,
                              public OTVPlayerViewPlayback,
                              public std::enable_shared_from_this<OTVPlayerEngine> {
 public:
  /// An engine on `rootView` (kept alive by the engine) with its three layers already stacked,
  /// controls enabled and the controls layer as the first listener. Always succeeds.
  static std::shared_ptr<OTVPlayerEngine> make(std::shared_ptr<platform::ui::View> rootView);
  ~OTVPlayerEngine() override;

  const std::shared_ptr<platform::ui::View>& rootView() const { return rootView_; }
  /// The player view in the container now, if any.
  const std::shared_ptr<OTVPlayerView>& playerView() const { return playerView_; }
  const std::shared_ptr<OTVPlayerEngineStateLayerView>& stateLayer() const { return stateView_; }
  /// The controls layer while controls are enabled.
  const std::shared_ptr<OTVPlayerControlsLayerView>& controlsLayer() const { return controlsLayerView_; }

  std::shared_ptr<platform::ui::View> getOverlaysLayer() override { return overlaysLayerView_; }
  OTVPlayerState getPlayerState() override;

  bool isPlaybackControlsEnabled() override { return isPlaybackControlsEnabled_; }
  /// False takes the controls layer out of the container and out of the listener list (it then
  /// goes); true puts a new one on top and appends it to the list.
  void setIsPlaybackControlsEnabled(bool enabled) override;

  std::shared_ptr<OTVPlayerView> customPlayer() override { return customPlayerView_; }
  void setCustomPlayer(std::shared_ptr<OTVPlayerView> player) override { customPlayerView_ = std::move(player); }

  void addPlaybackDelegate(std::weak_ptr<OTVPlayerViewPlayback> playbackDelegate) override;
  void removeAllPlaybackDelegates() override;

  void play() override;
  void playAfterLoosedNetworkConnection(bool afterLoosedNetworkConnection) override;
  void play(const std::string& m3u8) override;
  void play(const std::string& m3u8, OTVPlatformType platformType) override;
  void play(bool isLive, const std::string& channelUrl, const std::string& coverUrl,
            OTVPlatformType platformType) override;
  void playWithM3u8(bool isLive, const std::string& m3u8, const std::string& coverUrl,
                    OTVPlatformType platformType) override;
  void pause() override;
  void pauseWhileLooseNetworkConnection(bool whileLooseNetworkConnection) override;
  void stop() override;

  void stateNone() override;
  void stateLoading() override;
  void stateOfflineCover() override;
  void stateMessage(const std::optional<std::string>& text) override;

  // OTVPlayerViewPlayback: the current player view's reports.
  void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) override;
  void playerView(OTVPlayerView& playerView, float didPlayTime) override;
  void playerViewDidFail(OTVPlayerView& playerView, const std::string& description) override;
  void playerViewDidShowFirstPicture(OTVPlayerView& playerView) override;

 private:
  struct Key {};

 public:
  OTVPlayerEngine(Key, std::shared_ptr<platform::ui::View> rootView);

 private:
  void addStateLayer();
  void removeStateLayer();
  void addOverlaysLayer();
  void removeOverlaysLayer();
  void addControlsLayer();
  void removeControlsLayer();
  /// Takes the player view out (see the class comment for loud and silent), then prepares the
  /// next one for `platformType` below the state layer, with this engine as its listener.
  void preparePlayer(OTVPlatformType platformType);
  void removePlayer();
  void setLayersHidden(bool hidden);
  void setState(OTVPlayerEngineState state, const std::optional<std::string>& data = std::nullopt);
  /// Calls `report` with every listener of the list as it is now, in order.
  template <typename Report>
  void tellListeners(const Report& report);
  void resolveTwitchChannel(bool isLive, const std::string& channelUrl, const std::string& coverUrl);

  std::shared_ptr<platform::ui::View> rootView_;
  std::shared_ptr<OTVPlayerView> playerView_;
  std::shared_ptr<OTVPlayerView> customPlayerView_;
  std::shared_ptr<OTVPlayerEngineStateLayerView> stateView_;
  std::shared_ptr<platform::ui::View> overlaysLayerView_;
  std::shared_ptr<OTVPlayerControlsLayerView> controlsLayerView_;
  bool isPlaybackControlsEnabled_ = false;
  // Not owned: a listener that has gone is skipped, and dropped at the next registration.
  std::optional<std::vector<std::weak_ptr<OTVPlayerViewPlayback>>> playbackDelegates_;
  bool isLive_ = false;
  std::optional<std::string> playbackUrl_;
  std::optional<std::string> coverUrl_;
  OTVPlatformType platformType_ = OTVPlatformType::unknown;
  // True once the player view in place was stopped without a report (connection loss).
  bool playerViewStoppedSilently_ = false;
  // Counts plays and stops, so that a Twitch exchange knows whether it is still wanted.
  std::uint64_t playGeneration_ = 0;
  // Counts the state layer's updates, so that a report sees whether its listeners made one.
  std::uint64_t stateLayerUpdates_ = 0;
};

}  // namespace otv
