#pragma once

#include <string>

#include "Services/PlayerEngine/Players/Base/OTVPlayerState.h"

namespace otv {

class OTVPlayerView;

/// The listener of a player view: hears every state the view reports and, from views that know
/// it, the play position. Called on the main thread, synchronously from inside the view's report;
/// a listener may drop the reporting view from inside the call (the view stays alive until the
/// report returns).
class OTVPlayerViewPlayback {
 public:
  virtual ~OTVPlayerViewPlayback() = default;

  /// `playerView` reported `didChangeToState` (see OTVPlayerView::changeState for which states
  /// get through).
  virtual void playerView(OTVPlayerView& playerView, OTVPlayerState didChangeToState) = 0;
  /// `playerView` is at `didPlayTime` seconds of its stream. The system player view never sends it.
  virtual void playerView(OTVPlayerView& playerView, float didPlayTime) = 0;
  /// The player view (first argument) could not play its stream; the text (second argument) says
  /// why, as the player put it. The states the view reports go on regardless. By default a
  /// listener does nothing with it.
  virtual void playerViewDidFail(OTVPlayerView&, const std::string&) {}
  /// The player view's stream has its first picture ready to show, once per stream, from views
  /// that know it (OTVPlayerView::tellsFirstPicture). By default a listener does nothing with it.
  virtual void playerViewDidShowFirstPicture(OTVPlayerView&) {}
};

}  // namespace otv
