#pragma once

#include <memory>

#include "Helpers/YouTube/YTPlaybackQuality.h"
#include "Helpers/YouTube/YTPlayerError.h"
#include "Helpers/YouTube/YTPlayerState.h"
#include "Platform/UI/Color.h"
#include "Platform/UI/View.h"

namespace otv {

class YTPlayerView;

/// What a YTPlayerView tells its owner and asks of it. The view holds its delegate without
/// owning it. Every call arrives on the main thread from a main-loop event (a page callback or
/// a load), never inside a call the owner made on the view; the view may be released from
/// inside any of them.
class YTPlayerViewDelegate {
 public:
  virtual ~YTPlayerViewDelegate() = default;

  /// The page's player is ready for commands.
  virtual void playerViewDidBecomeReady(YTPlayerView& playerView) = 0;
  /// The player reported an error.
  virtual void playerView(YTPlayerView& playerView, YTPlayerError receivedError) = 0;
  /// The current play time in seconds.
  virtual void playerView(YTPlayerView& playerView, float didPlayTime) = 0;
  /// The web view's background colour; asked once per load.
  virtual platform::ui::Color playerViewPreferredWebViewBackgroundColor(YTPlayerView& playerView) = 0;
  /// A view to lay over the page until the player is ready, or none; asked once per load.
  virtual std::shared_ptr<platform::ui::View> playerViewPreferredInitialLoading(YTPlayerView& playerView) = 0;
  /// The playback quality changed.
  virtual void playerView(YTPlayerView& playerView, YTPlaybackQuality didChangeToQuality) = 0;
  /// The player's state changed.
  virtual void playerView(YTPlayerView& playerView, YTPlayerState didChangeToState) = 0;
};

}  // namespace otv
