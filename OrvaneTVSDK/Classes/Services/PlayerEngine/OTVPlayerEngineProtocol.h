#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/View.h"
#include "Services/API/Entities/OTVPlatformType.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerState.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// The player engine as the player controller and the controls layer drive it. An implementation
/// is made on the host's container view (`rootView`) and at once stacks its state, overlays and
/// controls layers there; making one always succeeds.
///
/// Everything runs on the main thread. Operations return nothing and report no error: a step on a
/// view the engine does not have (no player view yet, a layer it could not make) is skipped.
class OTVPlayerEngineProtocol {
 public:
  virtual ~OTVPlayerEngineProtocol() = default;

  /// The layer the overlay engine draws on.
  virtual std::shared_ptr<platform::ui::View> getOverlaysLayer() = 0;
  /// The current player view's state; `unknown` without a player view.
  virtual OTVPlayerState getPlayerState() = 0;

  /// Whether the controls layer is in place (true once made). Setting a different value takes the
  /// controls layer away (false) or puts a new one on top (true); the same value does nothing.
  virtual bool isPlaybackControlsEnabled() = 0;
  virtual void setIsPlaybackControlsEnabled(bool enabled) = 0;

  /// A player view that serves every later play instead of the one the engine would make; the
  /// view in place now stays until the next play.
  virtual std::shared_ptr<OTVPlayerView> customPlayer() = 0;
  virtual void setCustomPlayer(std::shared_ptr<OTVPlayerView> player) = 0;

  /// Appends a listener, not owned: each state, play time and failure of the current player view
  /// reaches every listener that still lives, in registration order. The same listener added
  /// twice hears everything twice.
  virtual void addPlaybackDelegate(std::weak_ptr<OTVPlayerViewPlayback> playbackDelegate) = 0;
  /// Empties the listener list.
  virtual void removeAllPlaybackDelegates() = 0;

  /// Resumes the current player view.
  virtual void play() = 0;
  /// True: plays the stream remembered by the last `playWithM3u8` again on a new player view;
  /// false: as `play()`.
  virtual void playAfterLoosedNetworkConnection(bool afterLoosedNetworkConnection) = 0;
  /// `play(m3u8, OTVPlatformType::unknown)`.
  virtual void play(const std::string& m3u8) = 0;
  /// Prepares a player view for `platformType` and plays `m3u8` on it. Remembers nothing, leaves
  /// the state layer and the layers' visibility alone.
  virtual void play(const std::string& m3u8, OTVPlatformType platformType) = 0;
  /// A Twitch channel URL (`videoTwitch`) is resolved to its playlist first; then, as every other
  /// type at once, `playWithM3u8` with the address.
  virtual void play(bool isLive, const std::string& channelUrl, const std::string& coverUrl,
                    OTVPlatformType platformType) = 0;
  /// Remembers the four values, shows the cover, shows the overlays and controls layers, tells the
  /// controls layer whether the stream is live, and plays `m3u8` on a player view for the type.
  virtual void playWithM3u8(bool isLive, const std::string& m3u8, const std::string& coverUrl,
                            OTVPlatformType platformType) = 0;
  /// Pauses the current player view.
  virtual void pause() = 0;
  /// True: pauses and silently stops the player view (it stays in place), shows "No internet
  /// connection" and hides the overlays and controls layers; false: as `pause()`.
  virtual void pauseWhileLooseNetworkConnection(bool whileLooseNetworkConnection) = 0;
  /// Stops and takes away the player view (it reports `stopped`), hides the overlays and controls
  /// layers and shows "Stream is stopped".
  virtual void stop() = 0;

  /// State layer: nothing shown.
  virtual void stateNone() = 0;
  /// State layer: the loading indicator.
  virtual void stateLoading() = 0;
  /// State layer: the offline cover.
  virtual void stateOfflineCover() = 0;
  /// State layer: the message `text` (none: an empty message).
  virtual void stateMessage(const std::optional<std::string>& text) = 0;
};

}  // namespace otv
