#include "Services/PlayerEngine/Layers/OTVPlayerControlsLayerView.h"

#include "Platform/Animation/LayerAnimations.h"
#include "Platform/Animation/ViewAnimation.h"
#include "Platform/Runtime/Log.h"
#include "Platform/Runtime/RunLoop.h"
#include "Platform/UI/ImageNamed.h"
#include "Services/PlayerEngine/Layers/CentredLoadingIndicator.h"

namespace otv {

namespace {
using platform::ui::AutoresizingMask;
using platform::ui::Color;
using platform::ui::Rect;
}  // namespace

OTVPlayerControlsLayerView::OTVPlayerControlsLayerView(const Rect& frame) : View(frame) {
  const double width = frame.size.width;
  const double height = frame.size.height;
  const auto button = kButtonSize;

  setAlphaValue(0, true);
  setFullScreenTapReceiver(*this);

  loadingIndicator_ = makeCentredLoadingIndicator(frame.size);
  addSubview(loadingIndicator_);

  backgroundView_ = std::make_shared<View>(Rect(0, height - button.height, width, button.height));
  backgroundView_->setAutoresizingMask(AutoresizingMask::flexibleWidth);
  backgroundView_->setBackgroundColor(Color::black());
  backgroundView_->setAlpha(0.5);
  addSubview(backgroundView_);

  const auto buttonMask =
      AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleRightMargin | AutoresizingMask::flexibleBottomMargin;
  playPauseButton_ = std::make_shared<platform::ui::Button>(Rect(0, height - button.height, button.width, button.height));
  playPauseButton_->setAutoresizingMask(buttonMask);
  playPauseButton_->setImage(getImage("ic_play_arrow_white"));
  playPauseButton_->imageView()->setContentMode(platform::ui::ViewContentMode::scaleToFill);
  playPauseButton_->addTarget(this, &OTVPlayerControlsLayerView::playPauseButtonTapped);
  addSubview(playPauseButton_);

  stopButton_ =
      std::make_shared<platform::ui::Button>(Rect(button.width, height - button.height, button.width, button.height));
  stopButton_->setAutoresizingMask(buttonMask);
  stopButton_->setImage(getImage("ic_stop_white"));
  stopButton_->imageView()->setContentMode(platform::ui::ViewContentMode::scaleToFill);
  stopButton_->addTarget(this, &OTVPlayerControlsLayerView::stopButtonTapped);
  addSubview(stopButton_);

  // Centred vertically in the bar, as far from the right edge as from the bar's bottom.
  const auto live = kLiveLabelSize;
  const double inset = (button.height - live.height) / 2;
  liveLabel_ = std::make_shared<platform::ui::Label>(
      Rect(width - live.width - inset, height - live.height - inset, live.width, live.height));
  liveLabel_->setAutoresizingMask(AutoresizingMask::flexibleTopMargin | AutoresizingMask::flexibleLeftMargin);
  liveLabel_->setBackgroundColor(Color::red());
  liveLabel_->setFont(platform::ui::Font::boldSystemFont(15));
  liveLabel_->setTextColor(Color::white());
  liveLabel_->setTextAlignment(platform::ui::TextAlignment::center);
  liveLabel_->setText("LIVE");
  liveLabel_->setHidden(true);
  addSubview(liveLabel_);
}

OTVPlayerControlsLayerView::~OTVPlayerControlsLayerView() {
  timerForHidding_.cancel();
  for (const auto& recognizer : fullScreenTapRecognizers_) {
    if (platform::ui::View* view = recognizer->view()) view->removeGestureRecognizer(recognizer);
  }
}

void OTVPlayerControlsLayerView::setIsLive(bool live) {
  isLive_ = live;
  liveLabel_->setHidden(!isLive_);
}

void OTVPlayerControlsLayerView::setFullScreenTapReceiver(platform::ui::View& receiver) {
  auto recognizer =
      std::make_shared<platform::ui::TapGestureRecognizer>(this, &OTVPlayerControlsLayerView::onFullScreenTapAction);
  fullScreenTapRecognizers_.push_back(recognizer);
  receiver.addGestureRecognizer(std::move(recognizer));
}

void OTVPlayerControlsLayerView::onFullScreenTapAction(platform::ui::TapGestureRecognizer*) {
  const auto engine = playerEngine();
  if (!engine || engine->getPlayerState() != OTVPlayerState::playing) return;
  if (isPlayingAnimationForHiddingControls_) {
    animate(true, true);
  } else {
    animate(false, false);
  }
}

void OTVPlayerControlsLayerView::playPauseButtonTapped() {
  const auto engine = playerEngine();
  if (!engine) return;
  if (engine->getPlayerState() == OTVPlayerState::playing) {
    engine->pause();
  } else {
    engine->play();
  }
}

void OTVPlayerControlsLayerView::stopButtonTapped() {
  if (const auto engine = playerEngine()) engine->stop();
}

void OTVPlayerControlsLayerView::tearDown() {
  // Ending the fades first: an interrupted auto-hiding fade-in would schedule a hide.
  platform::animation::removeAllAnimations(*this);
  stopTimerForHidding();
  for (const auto& recognizer : fullScreenTapRecognizers_) {
    if (platform::ui::View* view = recognizer->view()) view->removeGestureRecognizer(recognizer);
  }
  fullScreenTapRecognizers_.clear();
}

void OTVPlayerControlsLayerView::playerView(OTVPlayerView&, OTVPlayerState didChangeToState) {
  platform::runtime::Log::line("OTVPlayerControlsLayerView: state=" + std::string(caseName(didChangeToState)));
  switch (didChangeToState) {
    case OTVPlayerState::unknown:
      showWithoutAutoHide();
      break;
    case OTVPlayerState::buffering:
      updateUI(OTVPlayerState::buffering);
      showWithoutAutoHide();
      break;
    case OTVPlayerState::ready:
      updateUI(OTVPlayerState::playing);
      showWithoutAutoHide();
      break;
    case OTVPlayerState::playing:
      updateUI(OTVPlayerState::playing);
      restartTimerForHiding();
      break;
    case OTVPlayerState::paused:
      updateUI(OTVPlayerState::paused);
      showWithoutAutoHide();
      break;
    case OTVPlayerState::stopped:
      updateUI(OTVPlayerState::stopped);
      restartTimerForHiding();
      break;
  }
}

void OTVPlayerControlsLayerView::playerView(OTVPlayerView&, float) {
  platform::runtime::Log::line("OTVPlayerControlsLayerView: playTime");
}

void OTVPlayerControlsLayerView::setAlphaValue(double value, bool applyImmidiately) {
  if (applyImmidiately) setAlpha(value);
}

std::optional<platform::ui::Image> OTVPlayerControlsLayerView::getImage(const std::string& named) const {
  return platform::ui::imageNamed(named);
}

void OTVPlayerControlsLayerView::updateUI(OTVPlayerState state) {
  loadingIndicator_->setHidden(true);
  loadingIndicator_->stopAnimating();
  backgroundView_->setHidden(true);
  playPauseButton_->setHidden(true);
  stopButton_->setHidden(true);

  const auto showBar = [this] {
    backgroundView_->setHidden(false);
    playPauseButton_->setHidden(false);
    stopButton_->setHidden(false);
  };
  switch (state) {
    case OTVPlayerState::buffering:
      loadingIndicator_->setHidden(false);
      loadingIndicator_->startAnimating();
      break;
    case OTVPlayerState::playing:
      playPauseButton_->setImage(getImage("ic_pause_white"));
      showBar();
      break;
    case OTVPlayerState::paused:
      playPauseButton_->setImage(getImage("ic_play_arrow_white"));
      showBar();
      break;
    case OTVPlayerState::unknown:
    case OTVPlayerState::ready:
    case OTVPlayerState::stopped:
      break;
  }
}

void OTVPlayerControlsLayerView::animate(bool display, bool autoHide) {
  stopTimerForHidding();
  platform::animation::removeAllAnimations(*this);
  isPlayingAnimationForHiddingControls_ = !display;
  platform::animation::animate(
      display ? kFadeInDuration : kFadeOutDuration, 0, {}, [this, display] { setAlphaValue(display ? 1 : 0, true); },
      [alive = lifetime(), this, restart = display && autoHide](bool) {
        if (restart && !alive.expired()) restartTimerForHiding();
      });
}

void OTVPlayerControlsLayerView::restartTimerForHiding() {
  stopTimerForHidding();
  timerForHidding_ = platform::runtime::RunLoop::main().schedule(kHideDelay, false, [alive = lifetime(), this] {
    if (!alive.expired()) timerForHiddingTick();
  });
}

void OTVPlayerControlsLayerView::timerForHiddingTick() {
  stopTimerForHidding();
  animate(false, false);
}

void OTVPlayerControlsLayerView::stopTimerForHidding() {
  timerForHidding_.cancel();
  timerForHidding_ = platform::runtime::Timer();
}

void OTVPlayerControlsLayerView::showWithoutAutoHide() {
  animate(true, false);
  stopTimerForHidding();
}

}  // namespace otv
