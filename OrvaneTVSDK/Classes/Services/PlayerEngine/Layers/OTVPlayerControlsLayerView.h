#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/Timer.h"
#include "Platform/UI/ActivityIndicator.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TapGestureRecognizer.h"
#include "Platform/UI/View.h"
#include "Services/PlayerEngine/OTVPlayerEngineProtocol.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// The top layer of the player: a transparent full-size view with a translucent bar along its
/// bottom edge holding a play/pause and a stop button, a red "LIVE" badge at the bottom right
/// and a centred activity indicator. It listens to the player's state, shows the controls that
/// fit it, fades in and out as a whole, and fades out 3.0 s after playback runs or stops. While
/// the player plays, a tap anywhere on the video shows or hides it.
///
/// Visibility: every fade goes through one step that first drops the scheduled hide and any
/// running fade. A fade-in takes 0.5 s and, when asked to auto-hide, schedules a 3.0 s hide when
/// it ends (also when interrupted); a fade-out takes 1.0 s. A new layer is invisible (alpha 0).
///
/// The engine it drives is not owned. The hide timer does not keep the layer alive, and
/// `tearDown()` takes the layer out of reach of taps and timers when the engine removes it.
/// Main thread only; made with std::make_shared.
class OTVPlayerControlsLayerView : public platform::ui::View, public OTVPlayerViewPlayback {
 public:
  /// Each button's size; also the bar's height.
  static constexpr platform::ui::Size kButtonSize{48, 48};
  static constexpr platform::ui::Size kLiveLabelSize{36, 18};
  /// Seconds from the end of an auto-hiding fade-in (or from playing or stopped) to the fade-out.
  static constexpr double kHideDelay = 3.0;
  static constexpr double kFadeInDuration = 0.5;
  static constexpr double kFadeOutDuration = 1.0;

  /// Builds the subviews for the frame's size and listens for taps on itself.
  explicit OTVPlayerControlsLayerView(const platform::ui::Rect& frame = platform::ui::Rect());
  ~OTVPlayerControlsLayerView() override;

  const std::shared_ptr<platform::ui::View>& backgroundView() const { return backgroundView_; }
  const std::shared_ptr<platform::ui::ActivityIndicator>& loadingIndicatorView() const { return loadingIndicator_; }
  const std::shared_ptr<platform::ui::Button>& playPauseButton() const { return playPauseButton_; }
  const std::shared_ptr<platform::ui::Button>& stopButton() const { return stopButton_; }
  const std::shared_ptr<platform::ui::Label>& liveLabel() const { return liveLabel_; }

  /// The engine the buttons and taps drive; null once it is gone.
  std::shared_ptr<OTVPlayerEngineProtocol> playerEngine() const { return playerEngine_.lock(); }
  void setPlayerEngine(std::weak_ptr<OTVPlayerEngineProtocol> engine) { playerEngine_ = std::move(engine); }
  /// True while a hide is scheduled.
  bool hasTimerForHidding() const { return timerForHidding_.isValid(); }
  /// True from the start of a fade-out until the next fade-in.
  bool isPlayingAnimationForHiddingControls() const { return isPlayingAnimationForHiddingControls_; }
  /// Whether the current stream is live: the badge shows exactly when it is (set on every write).
  bool isLive() const { return isLive_; }
  void setIsLive(bool live);

  /// Makes taps anywhere on `receiver` (and its descendants) reach `onFullScreenTapAction`. Every
  /// call adds one more recogniser.
  virtual void setFullScreenTapReceiver(platform::ui::View& receiver);
  /// The tap handler: only while the engine's player plays, shows the controls (hiding them
  /// again by timer) when they are hidden or on their way out, and hides them at once otherwise.
  virtual void onFullScreenTapAction(platform::ui::TapGestureRecognizer* recognizer);
  /// Pauses a playing player; plays it in every other state.
  virtual void playPauseButtonTapped();
  /// Stops the player, in every state.
  virtual void stopButtonTapped();

  /// Detaches every tap recogniser the layer added to other views and drops a scheduled hide, so
  /// that a layer taken away reacts to nothing. The engine calls it when it removes the layer.
  void tearDown();

  void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) override;
  void playerView(OTVPlayerView& playerView, float didPlayTime) override;

 private:
  void setAlphaValue(double value, bool applyImmidiately);
  std::optional<platform::ui::Image> getImage(const std::string& named) const;
  void updateUI(OTVPlayerState state);
  void animate(bool display, bool autoHide);
  void restartTimerForHiding();
  void timerForHiddingTick();
  void stopTimerForHidding();
  void showWithoutAutoHide();

  std::shared_ptr<platform::ui::View> backgroundView_;
  std::shared_ptr<platform::ui::ActivityIndicator> loadingIndicator_;
  std::shared_ptr<platform::ui::Button> playPauseButton_;
  std::shared_ptr<platform::ui::Button> stopButton_;
  std::shared_ptr<platform::ui::Label> liveLabel_;
  std::weak_ptr<OTVPlayerEngineProtocol> playerEngine_;
  platform::runtime::Timer timerForHidding_;
  bool isPlayingAnimationForHiddingControls_ = false;
  bool isLive_ = false;
  // Recognisers this layer put on views, itself included.
  std::vector<std::shared_ptr<platform::ui::TapGestureRecognizer>> fullScreenTapRecognizers_;
};

}  // namespace otv
