#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Media/MediaPlayer.h"
#include "Platform/Render/VideoLayerView.h"
#include "Services/PlayerEngine/Players/FirstPictureSink.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otv {

/// The player view on the system media player (`platform::media::MediaPlayer::make()`), its
/// picture drawn by a video layer subview that always has the view's bounds. It plays HLS
/// playlists and direct stream URLs.
///
/// States come from observing the player's rate and the current item's likely-to-keep-up flag:
/// - rate 1 reports `ready` (first time) and `playing`; rate 0 `paused`; any other rate `unknown`;
/// - the flag turning true while neither playing nor paused reports `ready` (first time) and
///   `playing`; turning false while not paused reports `buffering`.
/// `pause()` also reports `paused` itself; `stop(silent: false)` reports `stopped`. The end of a
/// stream shows only as the rate falling to 0 (`paused`). A failed item (a dead stream, a missing
/// playlist, an address the player refuses) writes one console line and is reported as a failure
/// with the player's description (`reportFailure`), before its rate falls to 0 (`paused`). An
/// address that is no absolute URL (empty, relative, holding a line break) never reaches the
/// player: `play(url)` writes the same line and reports the failure "refused a stream address: not
/// absolute" (or "not a URL"), naming no part of the address. Play
/// time is never reported. Its `playing` follows the rate, which the player raises only once the
/// stream's media has arrived (a stream that makes no progress fails instead); the first frame of each stream the video layer shows is told (`reportFirstPicture`) on the main
/// loop's next turn, after the layer has it.
///
/// Once stopped, the view has no player and no video layer for the rest of its life: `play`,
/// `pause` and `stop` do nothing more. Main thread only; made with std::make_shared.
class OTVDefaultPlayerView : public OTVPlayerView {
 public:
  /// A new player with no item and its video layer; state `unknown`.
  explicit OTVDefaultPlayerView(const platform::ui::Rect& frame = platform::ui::Rect());
  ~OTVDefaultPlayerView() override;

  /// Resumes the player; the state follows from the rate.
  void play() override;
  /// Starts observing the player (once per view), makes `url` the player's item and plays it.
  /// A string that is no absolute URL is reported as a failure (from inside this call) and
  /// changes nothing else; a stopped view does nothing.
  void play(const std::string& url) override;
  /// Pauses the player and reports `paused`; a stopped view does nothing.
  void pause() override;
  /// Ends the observations, pauses the player, lets go of it and of the video layer, and then
  /// reports `stopped` unless `silent` (only when there was a player). The pause is not reported.
  void stop(bool silent) override;
  /// Always 0.
  double duration() override { return 0; }
  /// True.
  bool tellsFirstPicture() const override { return true; }

  /// The player while the view has one.
  const std::shared_ptr<platform::media::MediaPlayer>& player() const { return player_; }
  /// The view that shows the picture, while the view has one.
  const std::shared_ptr<platform::render::VideoLayerView>& playerLayer() const { return playerLayer_; }

  /// The inherited layout, then the video layer takes the view's bounds.
  void layoutSubviews() override;

 private:
  void addNotifications();
  void removeNotifications();
  void rateChanged();
  void likelyToKeepUpChanged();
  void itemErrorChanged();
  /// Fails a stream whose address the view does not hand to the player.
  void refuse(const std::string& reason);
  /// Writes the failure's console line and reports it.
  void fail(const std::string& description);

  std::shared_ptr<platform::media::MediaPlayer> player_;
  std::shared_ptr<platform::render::VideoLayerView> playerLayer_;
  // Between the player and the layer: tells each stream's first shown frame.
  std::shared_ptr<FirstPictureSink> pictureSink_;
  // Streams begun: a first picture told late for an earlier stream is dropped.
  std::uint64_t streams_ = 0;
  // Present exactly while registered, so that only what was added is removed.
  std::optional<platform::media::MediaPlayer::ObserverId> rateObserver_;
  std::optional<platform::media::MediaPlayer::ObserverId> likelyToKeepUpObserver_;
  std::optional<platform::media::MediaPlayer::ObserverId> errorObserver_;
};

}  // namespace otv
