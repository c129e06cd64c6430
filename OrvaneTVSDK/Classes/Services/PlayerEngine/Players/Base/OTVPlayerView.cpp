#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otv {

OTVPlayerView::OTVPlayerView(const platform::ui::Rect& frame) : View(frame) {
  setBackgroundColor(platform::ui::Color::black());
}

void OTVPlayerView::changeState(OTVPlayerState state) {
  currentState_ = state;
  switch (state) {
    case OTVPlayerState::ready:
      if (isPlaybackReady_) return;
      isPlaybackReady_ = true;
      break;
    case OTVPlayerState::playing:
      if (!isPlaybackReady_) return;
      break;
    case OTVPlayerState::stopped:
      isPlaybackReady_ = false;
      break;
    case OTVPlayerState::unknown:
    case OTVPlayerState::buffering:
    case OTVPlayerState::paused:
      break;
  }
  auto delegate = playbackDelegate_.lock();
  if (!delegate) return;
  // The listener may take this view out of its tree; keep it alive until the report returns.
  const auto self = weak_from_this().lock();
  delegate->playerView(*this, state);
}

void OTVPlayerView::reportFailure(const std::string& description) {
  auto delegate = playbackDelegate_.lock();
  if (!delegate) return;
  const auto self = weak_from_this().lock();
  delegate->playerViewDidFail(*this, description);
}

void OTVPlayerView::reportFirstPicture() {
  auto delegate = playbackDelegate_.lock();
  if (!delegate) return;
  const auto self = weak_from_this().lock();
  delegate->playerViewDidShowFirstPicture(*this);
}

}  // namespace otv
