#pragma once

#include <memory>
#include <string>

#include "Helpers/YouTube/YTPlayerView.h"
#include "Helpers/YouTube/YTPlayerViewDelegate.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerView.h"

namespace otv {

/// The player view for YouTube streams: it plays a watch URL's video through a YTPlayerView it
/// makes on the first `play(url)` (and again after a stop), maps the iframe player's states to
/// player states and passes its play time on to the listener.
///
/// The video id is the URL's query item "v" (percent-decoded); only a URL without that item falls
/// back to the text between its first "=" and the next "=" (or the end). A URL that yields no id
/// (an empty "v", or one that does not percent-decode, included) logs
/// "OTVYouTubePlayerView, play: no video id" and plays nothing.
///
/// Until the page reports ready, a play loads the video; once the view is ready, a play cues the
/// new video on the same page and starts it. The ready callback starts the first video.
/// State mapping: ended gives `stopped`, playing and cued `playing`, paused `paused`, every other
/// state `unknown`; the base's readiness rules then apply (`playing` only after `ready`). The
/// view never reports `buffering`. Player errors are only logged ("error").
///
/// `duration()` answers from what the page last reported (see YTPlayerView): no nested main loop
/// runs inside it. Main thread only; made with std::make_shared.
class OTVYouTubePlayerView : public OTVPlayerView, public YTPlayerViewDelegate {
 public:
  explicit OTVYouTubePlayerView(const platform::ui::Rect& frame = platform::ui::Rect());

  void play() override;
  void play(const std::string& url) override;
  /// Pauses the video when there is one, and reports `paused` in every case.
  void pause() override;
  /// Drops the YTPlayerView (which stops its video and tells this view nothing more), then
  /// reports `stopped` unless `silent`.
  void stop(bool silent) override;
  /// The video's length in seconds as the page last reported it; 0 without a video.
  double duration() override;

  /// The iframe player view while there is one.
  const std::shared_ptr<YTPlayerView>& youTubeView() const { return youTubeView_; }

  // YTPlayerViewDelegate.
  void playerViewDidBecomeReady(YTPlayerView& playerView) override;
  void playerView(YTPlayerView& playerView, YTPlayerError receivedError) override;
  void playerView(YTPlayerView& playerView, float didPlayTime) override;
  platform::ui::Color playerViewPreferredWebViewBackgroundColor(YTPlayerView& playerView) override;
  std::shared_ptr<platform::ui::View> playerViewPreferredInitialLoading(YTPlayerView& playerView) override;
  void playerView(YTPlayerView& playerView, YTPlaybackQuality didChangeToQuality) override;
  void playerView(YTPlayerView& playerView, YTPlayerState didChangeToState) override;

 private:
  std::shared_ptr<YTPlayerView> youTubeView_;
};

}  // namespace otv
