#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OTVPlayerControllerProtocol.h"
#include "Platform/Foundation/Url.h"
#include "Platform/Net/ReachabilityMonitor.h"
#include "Platform/Net/ReachabilityStatus.h"
#include "Platform/Runtime/Timer.h"
#include "PlayerController/OTVPlayerControllerFactories.h"
#include "Services/API/Entities/OTVChannel.h"
#include "Services/API/OTVNetworkingServiceProtocol.h"
#include "Services/Database/OTVDatabaseServiceDelegate.h"
#include "Services/Database/OTVDatabaseServiceProtocol.h"
#include "Services/OverlayEngine/OTVOverlayEngineDelegate.h"
#include "Services/OverlayEngine/OTVOverlayEngineProtocol.h"
#include "Services/PlayerEngine/OTVPlayerEngineProtocol.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// The player controller behind OTVPlayerControllerProtocol. It holds the REST service, the
/// realtime database service, a reachability monitor for the REST API's host and, per container
/// view, a player engine with an overlay engine on its overlays layer; it turns a channel id into
/// a playing stream with live overlays, viewer presence and analytics, and tells the host.
///
/// Ownership: made shared (`make`), so that it can hand itself out as a reference that does not
/// own it: it is the database service's and the overlay engine's delegate, the player engine's
/// listener (beside the overlay engine, which it keeps) and the reachability listener, and none
/// of them keeps it alive. It holds the host's delegate strongly. Letting the controller go tears
/// everything down: its player engine with its layers and player view, and, also while a channel
/// plays or its request is out, the channel's overlays feed, live-status watch and presence
/// record (the database service, held by the controller alone, ends them too when it goes). An
/// answer that arrives afterwards changes nothing. The process-wide controller of
/// `OrvaneTV::player()` is never let go.
///
/// A channel play, in order: the reachability gate (a definite "not reachable" fails it with
/// `noInternetConnection`; while the monitor has not answered yet, the play waits for its first
/// answer, `kReachabilityAnswerSeconds` at most, and then goes on as for an undetermined network;
/// a later play, a stream URL played alone or a stop drops the waiting play); the end of what the previous channel play
/// started (its overlays feed, live-status watch and presence record); the loading state; the channel request. Its
/// answer plays the current stream (live: with the overlays feed, a presence record and a
/// live-view event; on demand: with a stream-view event) or reports `channelIsOffline`; a failed
/// request reports `badServerResponse`; either way the channel configuration is fetched and the
/// channel's live status watched. Every play and `stop()` begins a new generation: the
/// answer to an older request changes nothing, and a play or stop the host begins from one of its
/// callbacks (a failure, or the stream's first states, which the player reports from inside the
/// play) ends the steps of the play that called it. Overlay records reach the overlay engine only
/// from the feed of the channel being played. Watches and the presence record end under the ids
/// they began with.
///
/// Start-up: once the player was asked to play the stream, the work its first picture does not
/// need (the overlays feed, the presence record, the view event, the configuration request and
/// the live-status watch) waits, in that order, until the stream's first picture (from a view that tells it,
/// else its `playing`), a `paused` or a failure, or `kStartupHoldSeconds` at most: the stream's
/// first requests have the network, the servers and the main loop to themselves. Without a
/// player engine nothing waits. A play that ends first drops that work.
///
/// A stream that the player cannot play (a dead stream, a missing playlist, a refused address) is
/// told to the host as `badServerResponse` with the player's description, besides the states.
///
/// Reachability: each change is told to the host, who is asked whether to carry playback across
/// a loss. A loss while playing pauses the player (host agrees) or stops it; a later return
/// resumes only what the controller itself paused, the channel's stream or the URL played alone.
///
/// Main thread only.
class OTVPlayerController final : public OTVPlayerControllerProtocol,
                                  public OTVDatabaseServiceDelegate,
                                  public OTVPlayerViewPlayback,
                                  public OTVOverlayEngineDelegate,
                                  public std::enable_shared_from_this<OTVPlayerController> {
 public:
  /// The SDK's own services and engines.
  static std::shared_ptr<OTVPlayerController> make();
  /// With the given makers (tests).
  static std::shared_ptr<OTVPlayerController> make(OTVPlayerControllerFactories factories);
  ~OTVPlayerController() override;

  std::shared_ptr<platform::ui::View> containerView() const override { return _containerView; }
  void setContainerView(std::shared_ptr<platform::ui::View> view) override;
  std::shared_ptr<OTVPlayerView> customPlayer() const override;
  void setCustomPlayer(std::shared_ptr<OTVPlayerView> player) override;
  bool isPlaybackControlsEnabled() const override { return _isPlaybackControlsEnabled.value_or(true); }
  void setIsPlaybackControlsEnabled(bool enabled) override;
  std::shared_ptr<OTVPlayerPlaybackProtocol> playbackDelegate() const override { return _playbackDelegate; }
  void setPlaybackDelegate(std::shared_ptr<OTVPlayerPlaybackProtocol> delegate) override {
    _playbackDelegate = std::move(delegate);
  }

  void playWithStreamUrl(const std::string& streamUrl) override;
  void play(const std::string& channelId) override;
  void play(const std::string& channelId, const std::optional<std::string>& src,
            std::optional<OTVPlatformType> platformType) override;
  void play(const std::string& channelId, const std::string& streamId) override;
  void play() override;
  void pause() override;
  void stop() override;

  // OTVDatabaseServiceDelegate
  void channelDidChangeStatus(const std::string& channelId, const std::optional<std::string>& streamId,
                              bool live) override;
  void channelDidChangeOverlay(const std::string& channelId, OTVDatabaseServiceOverlayOperation operation,
                               const OTVOverlay& overlay) override;
  void overlayDidChange(const std::string& channelId, const std::string& overlayId, const OTVOverlay& overlay) override;

  // OTVPlayerViewPlayback
  void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) override;
  void playerView(OTVPlayerView& playerView, float didPlayTime) override;
  /// Tells the host `badServerResponse` with "The stream could not be played: " and the player's
  /// description; the player's states reach the host as they come.
  void playerViewDidFail(OTVPlayerView& playerView, const std::string& description) override;
  /// Lets the held start-up work go.
  void playerViewDidShowFirstPicture(OTVPlayerView& playerView) override;

  // OTVOverlayEngineDelegate
  void overlayDidShow(const OTVOverlay& overlay) override;
  void requiredToOpenUrl(const OTVOverlay& overlay, const platform::foundation::Url& url) override;

  /// The reachability handler: what the controller does on each status the monitor reports.
  void reachabilityDidChange(const platform::net::ReachabilityStatus& status);

  /// How long the start-up work of a channel play waits at most for the player's first report.
  static constexpr double kStartupHoldSeconds = 1.0;
  /// How long a channel play waits at most for the reachability monitor's first answer.
  static constexpr double kReachabilityAnswerSeconds = 3.0;

 private:
  struct Key {};

 public:
  OTVPlayerController(Key, OTVPlayerControllerFactories factories);

 private:
  /// What is playing, so that a return of the network resumes the right thing.
  enum class Playback { none, channel, streamUrl };

  /// What the current channel play began. A channel play and `stop()` each put a new one in place
  /// (`beginChannelPlay`); a stream URL played alone only moves the generation.
  struct ChannelPlay {
    /// Its steps are stale once this has moved on.
    std::uint64_t generation = 0;
    /// The channel id played: its overlays feed's records get through.
    std::optional<std::string> channelId;
    /// The host's overrides of the stream's source and platform type.
    std::optional<std::string> src;
    std::optional<OTVPlatformType> platformType;
    /// The last channel record received.
    std::optional<OTVChannel> channel;
    /// The ids under which the overlays feed and the live-status watch were started.
    std::optional<std::string> overlaysWatchId;
    std::optional<std::string> statusWatchId;
    bool presenceRegistered = false;
    /// Start-up work held until the player's first report (`holdStartup`); dropped with the play.
    bool holdingStartup = false;
    std::vector<std::function<void()>> heldStartup;
    platform::runtime::Timer startupDeadline;
  };

  /// A channel play waiting for the reachability monitor's first answer.
  struct WaitingPlay {
    std::string channelId;
    std::optional<std::string> src;
    std::optional<OTVPlatformType> platformType;
    /// Dropped once the generation moved on.
    std::uint64_t generation = 0;
  };

  /// Construction steps that need the shared controller.
  void prepare();
  void listenForReachability();
  /// Whether a channel play must wait for the monitor: it has a monitor that has neither answered
  /// nor given up waiting, and whose status is still undetermined.
  bool awaitsReachabilityAnswer() const;
  /// Keeps `play` (in place of any other waiting play) until the monitor answers or the wait ends.
  void waitForReachabilityAnswer(WaitingPlay play);
  /// The monitor answered, or the wait ended: the waiting play, if still current, goes on.
  void reachabilityAnswered();
  /// Stops the previous pair of engines, takes its layers away and drops it.
  void retireEngines();
  /// Ends what the current channel play began (`endChannelPlay`) and puts `next` in its place,
  /// one generation on; returns that generation.
  std::uint64_t beginChannelPlay(ChannelPlay next);
  /// Ends the current channel play's overlays feed, live-status watch and presence record under
  /// the ids they began with, and drops its held start-up work.
  void endChannelPlay();

  /// From now until the player's first report (or `kStartupHoldSeconds`), `afterStartup` holds
  /// its work.
  void holdStartup();
  /// Runs `step` now, or after the held start-up work that comes before it.
  void afterStartup(std::function<void()> step);
  /// Ends the hold and runs the held start-up work in order.
  void releaseStartup();
  /// Ends the hold and drops the held work (the play it belongs to has ended).
  void dropStartup();

  void channelDidArrive(const OTVChannel& channel, const std::string& channelId);
  void channelDidFail(const platform::runtime::Error& error);
  /// The last step of a channel play, whatever its answer: the configuration request and the
  /// live-status watch under the played id.
  void finishChannelPlay(const std::string& channelId);
  void getChannelConfiguration();
  /// Reports `channelIsOffline`, stops the player and shows the offline cover.
  void showOffline();
  /// Tells the host of `error`. False when the host began another play, or stopped, from inside
  /// its callback: the failed play's remaining steps must then leave that alone.
  bool tellHostOfFailure(OTVPlayerError error, const std::optional<std::string>& message);

  OTVPlayerControllerFactories factories_;

  std::shared_ptr<platform::ui::View> _containerView;
  std::shared_ptr<OTVPlayerPlaybackProtocol> _playbackDelegate;
  std::optional<bool> _isPlaybackControlsEnabled;
  std::shared_ptr<OTVNetworkingServiceProtocol> networkingService;
  std::shared_ptr<OTVDatabaseServiceProtocol> databaseService;
  std::shared_ptr<OTVPlayerEngineProtocol> playerEngine;
  std::shared_ptr<OTVOverlayEngineProtocol> overlayEngine;
  const std::shared_ptr<platform::net::ReachabilityMonitor> reachabilityManager;
  ChannelPlay channelPlay_;

  /// What the player plays, for a return of the network: a failed channel play leaves it as it was.
  Playback playback_ = Playback::none;
  std::string streamUrl_;
  /// Set when the controller paused the player for a lost connection.
  bool pausedForConnectionLoss_ = false;
  /// Set at the monitor's first report, or when a play gave up waiting for it.
  bool reachabilityAnswered_ = false;
  std::optional<WaitingPlay> waitingPlay_;
  platform::runtime::Timer reachabilityWait_;
};

}  // namespace otv
