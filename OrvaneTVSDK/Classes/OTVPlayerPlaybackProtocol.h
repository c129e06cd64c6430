#pragma once

#include <optional>
#include <string>

#include "OTVPlayerError.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerState.h"

namespace otv {

/// What the host hears from the player controller. The host implements it and hands an instance
/// to OTVPlayerControllerProtocol::setPlaybackDelegate. Every call arrives on the main thread,
/// never from inside the host's own call to the controller unless a step below says so.
class OTVPlayerPlaybackProtocol {
 public:
  virtual ~OTVPlayerPlaybackProtocol() = default;

  /// Every state the current player view reports, in the order reported.
  virtual void playerDidChange(OTVPlayerState state) = 0;
  /// The play position in seconds, from player views that report it (the YouTube player does,
  /// the system player does not).
  virtual void playerDidPlay(float time) = 0;
  /// A play failed. A channel play: `noInternetConnection` and `channelIsOffline` come without a
  /// message, `badServerResponse` with the request error's description and a hint to check the
  /// channel id. A stream the player cannot play (a dead stream, a missing playlist, an address it
  /// refuses), whether played for a channel or alone: `badServerResponse` with "The stream could
  /// not be played: " and the player's description; the player's states come as well (the system
  /// player's falls to `paused`). A play begun from inside this call stands.
  virtual void playerDidFail(OTVPlayerError error, const std::optional<std::string>& message) = 0;
  /// Each reachability change: false only when the network is definitely not reachable.
  virtual void networkReachabilityDidChange(bool isReachable) = 0;
  /// Asked on each reachability change, right after `networkReachabilityDidChange`. True: a lost
  /// connection pauses playback and its return resumes it; false: a lost connection stops it.
  virtual bool shouldResumePlaybackAfterConnectionLoss() = 0;
};

}  // namespace otv
