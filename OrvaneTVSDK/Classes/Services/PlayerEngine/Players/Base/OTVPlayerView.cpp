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
  tellDelegate([&](OTVPlayerViewPlayback& delegate) { delegate.playerView(*this, state); });
}

void OTVPlayerView::reportFailure(const std::string& description) {
  tellDelegate([&](OTVPlayerViewPlayback& delegate) { delegate.playerViewDidFail(*this, description); });
}

void OTVPlayerView::reportFirstPicture() {
  tellDelegate([&](OTVPlayerViewPlayback& delegate) { delegate.playerViewDidShowFirstPicture(*this); });
}

}  // namespace otv
