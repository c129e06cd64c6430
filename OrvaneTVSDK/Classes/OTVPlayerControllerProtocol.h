#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OTVPlayerPlaybackProtocol.h"
#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVPlatformType.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otv {

/// The player as the host drives it; reached through OrvaneTV::player().
///
/// Calling order: set `playbackDelegate` (and, if wanted, `isPlaybackControlsEnabled`), set
/// `containerView`, optionally set `customPlayer`, then play, pause and stop as the user acts.
///
/// Everything runs on the main thread. No operation returns a result or throws: failures reach
/// the host only through OTVPlayerPlaybackProtocol::playerDidFail, and an operation that needs
/// a container view does nothing before one is set.
class OTVPlayerControllerProtocol {
 public:
  virtual ~OTVPlayerControllerProtocol() = default;

  /// The view the player draws into. Setting a view builds the player on it (retiring the player
  /// built on an earlier view); setting none changes nothing, and the getter keeps the last view.
  virtual std::shared_ptr<platform::ui::View> containerView() const = 0;
  virtual void setContainerView(std::shared_ptr<platform::ui::View> view) = 0;

  /// A player view of the host's that serves every later play instead of the SDK's own. It needs
  /// a container view: one set before that is dropped (the getter then reads none).
  virtual std::shared_ptr<OTVPlayerView> customPlayer() const = 0;
  virtual void setCustomPlayer(std::shared_ptr<OTVPlayerView> player) = 0;

  /// Whether the playback controls are shown; true until the host turns them off. Kept across
  /// container views.
  virtual bool isPlaybackControlsEnabled() const = 0;
  virtual void setIsPlaybackControlsEnabled(bool enabled) = 0;

  /// The host's listener, held strongly until replaced; none: no calls reach the host.
  virtual std::shared_ptr<OTVPlayerPlaybackProtocol> playbackDelegate() const = 0;
  virtual void setPlaybackDelegate(std::shared_ptr<OTVPlayerPlaybackProtocol> delegate) = 0;

  /// Plays `streamUrl` alone in the system (or custom) player view: no channel, no overlays, no
  /// viewer presence, no analytics.
  virtual void playWithStreamUrl(const std::string& streamUrl) = 0;
  /// Plays the broadcaster's channel `channelId`: its current stream with its live overlays.
  virtual void play(const std::string& channelId) = 0;
  /// As `play(channelId)`; a given `src` and `platformType` replace those of the channel's stream.
  virtual void play(const std::string& channelId, const std::optional<std::string>& src,
                    std::optional<OTVPlatformType> platformType) = 0;
  /// Accepted and ignored.
  virtual void play(const std::string& channelId, const std::string& streamId) = 0;
  /// Resumes the current player view.
  virtual void play() = 0;
  /// Pauses the current player view.
  virtual void pause() = 0;
  /// Stops playback and ends the channel's realtime watches and the viewer's presence record.
  virtual void stop() = 0;
};

}  // namespace otv
