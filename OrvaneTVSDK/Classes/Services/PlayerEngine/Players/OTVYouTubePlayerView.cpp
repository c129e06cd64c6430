#include "Platform/Foundation/Json.h"
#include "Services/PlayerEngine/Players/OTVYouTubePlayerView.h"

#include <optional>

#include "Helpers/StreamUrlItem.h"
#include "Platform/Foundation/JsonAccess.h"
#include "Platform/Runtime/Log.h"

namespace otv {

using platform::runtime::Log;

namespace {

OTVPlayerState playerState(YTPlayerState state) {
  switch (state) {
    case YTPlayerState::ended:
      return OTVPlayerState::stopped;
    case YTPlayerState::playing:
    case YTPlayerState::cued:
      return OTVPlayerState::playing;
    case YTPlayerState::paused:
      return OTVPlayerState::paused;
    case YTPlayerState::unstarted:
    case YTPlayerState::buffering:
    case YTPlayerState::unknown:
      break;
  }
  return OTVPlayerState::unknown;
}

}  // namespace

OTVYouTubePlayerView::OTVYouTubePlayerView(const platform::ui::Rect& frame) : OTVPlayerView(frame) {}

void OTVYouTubePlayerView::play(const std::string& url) {
  auto id = streamUrlItem(url, "v");
  if (!id) {
    Log::line("OTVYouTubePlayerView, play: no video id");
    return;
  }
  if (!youTubeView_) {
    youTubeView_ = std::make_shared<YTPlayerView>(bounds());
    youTubeView_->setDelegate(std::static_pointer_cast<OTVYouTubePlayerView>(shared_from_this()));
    youTubeView_->setAutoresizingMask(platform::ui::AutoresizingMask::flexibleWidth |
                                      platform::ui::AutoresizingMask::flexibleHeight);
    addSubview(youTubeView_);
  }
  if (!isPlaybackReady()) {
    const platform::foundation::Json playerVars = {{"playsinline", 1}, {"fs", 0}, {"controls", 0}, {"showinfo", 0}};
    youTubeView_->load(*id, platform::foundation::JsonAccess::value(playerVars));
  } else {
    youTubeView_->cueVideo(*id, 0, YTPlaybackQuality::auto_);
    youTubeView_->playVideo();
  }
}

void OTVYouTubePlayerView::play() {
  if (youTubeView_) youTubeView_->playVideo();
}

void OTVYouTubePlayerView::pause() {
  if (youTubeView_) youTubeView_->pauseVideo();
  changeState(OTVPlayerState::paused);
}

void OTVYouTubePlayerView::stop(bool silent) {
  if (youTubeView_) {
    youTubeView_->setDelegate({});
    youTubeView_->stopVideo();
    youTubeView_->removeFromSuperview();
    youTubeView_.reset();
  }
  if (!silent) changeState(OTVPlayerState::stopped);
}

double OTVYouTubePlayerView::duration() { return youTubeView_ ? youTubeView_->duration() : 0; }

void OTVYouTubePlayerView::playerViewDidBecomeReady(YTPlayerView&) {
  Log::line("ready");
  // The listener may stop this view (and drop the iframe player) while it hears of it.
  auto self = shared_from_this();
  changeState(OTVPlayerState::ready);
  if (youTubeView_) youTubeView_->playVideo();
}

void OTVYouTubePlayerView::playerView(YTPlayerView&, YTPlayerError) { Log::line("error"); }

void OTVYouTubePlayerView::playerView(YTPlayerView&, float didPlayTime) {
  Log::line("play time");
  if (auto listener = playbackDelegate()) listener->playerView(*this, didPlayTime);
}

platform::ui::Color OTVYouTubePlayerView::playerViewPreferredWebViewBackgroundColor(YTPlayerView&) {
  return platform::ui::Color::black();
}

std::shared_ptr<platform::ui::View> OTVYouTubePlayerView::playerViewPreferredInitialLoading(YTPlayerView&) {
  auto loading = std::make_shared<platform::ui::View>();
  loading->setBackgroundColor(platform::ui::Color::black());
  return loading;
}

void OTVYouTubePlayerView::playerView(YTPlayerView&, YTPlaybackQuality) {}

void OTVYouTubePlayerView::playerView(YTPlayerView&, YTPlayerState didChangeToState) {
  changeState(playerState(didChangeToState));
}

}  // namespace otv
