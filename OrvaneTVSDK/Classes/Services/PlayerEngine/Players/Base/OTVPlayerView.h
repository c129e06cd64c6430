#pragma once

#include <memory>
#include <string>

#include "Platform/UI/View.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerState.h"
#include "Services/PlayerEngine/Players/Base/OTVPlayerViewPlayback.h"

namespace otv {

/// The base of every player view: the system player view, the YouTube player view and any custom
/// player view a host supplies. A subclass plays, resumes, pauses and stops a stream, and reports
/// each state it observes through `changeState`, which decides what reaches the one listener.
///
/// Readiness: a view is not ready when made and after every `stopped`; the first `ready` after
/// that makes it ready. While not ready a `playing` is held back; while ready a second `ready` is
/// held back. A custom player view therefore reports `ready` before `playing`.
///
/// Lives on the main thread; made with std::make_shared like every view.
class OTVPlayerView : public platform::ui::View {
 public:
  /// State `unknown`, not ready, no listener, black background.
  explicit OTVPlayerView(const platform::ui::Rect& frame = platform::ui::Rect());

  /// The one listener, not owned: null once it is gone. The player engine sets itself here each
  /// time it prepares the view.
  std::shared_ptr<OTVPlayerViewPlayback> playbackDelegate() const { return playbackDelegate_.lock(); }
  void setPlaybackDelegate(std::weak_ptr<OTVPlayerViewPlayback> delegate) { playbackDelegate_ = std::move(delegate); }
  /// The last state passed to `changeState`. Setting it directly tells nobody.
  OTVPlayerState currentState() const { return currentState_; }
  void setCurrentState(OTVPlayerState state) { currentState_ = state; }
  /// True from the first reported `ready` until the next `stopped`. Setting it directly tells nobody.
  bool isPlaybackReady() const { return isPlaybackReady_; }
  void setIsPlaybackReady(bool ready) { isPlaybackReady_ = ready; }

  /// Resumes the current stream.
  virtual void play() = 0;
  /// Loads and starts the stream that `url` names.
  virtual void play(const std::string& url) = 0;
  virtual void pause() = 0;
  /// Stops playback and lets go of the stream; reports `stopped` unless `silent`.
  virtual void stop(bool silent) = 0;
  /// The length of the current stream in seconds.
  virtual double duration() = 0;

  /// Stores `state` as `currentState`, then reports it to the listener (synchronously, before
  /// returning) unless the readiness rules above hold it back. Never fails; without a listener
  /// the report is dropped.
  virtual void changeState(OTVPlayerState state);
  /// Tells the listener that the stream could not be played, `description` saying why
  /// (synchronously, before returning). States are left to `changeState`. Without a listener the
  /// report is dropped.
  void reportFailure(const std::string& description);
  /// Tells the listener that the stream's first picture is ready to show (synchronously, before
  /// returning). Without a listener the report is dropped.
  void reportFirstPicture();
  /// Whether this view tells its streams' first pictures (`reportFirstPicture`). Otherwise its
  /// `playing` is the best sign that a stream has started. False unless a subclass says so.
  virtual bool tellsFirstPicture() const { return false; }

 private:
  // Calls `report` with the listener, if there is one, keeping this view alive until it returns
  // (the listener may take the view out of its tree).
  template <class Report>
  void tellDelegate(Report&& report) {
    auto delegate = playbackDelegate_.lock();
    if (!delegate) return;
    const auto self = weak_from_this().lock();
    report(*delegate);
  }

  std::weak_ptr<OTVPlayerViewPlayback> playbackDelegate_;
  OTVPlayerState currentState_ = OTVPlayerState::unknown;
  bool isPlaybackReady_ = false;
};

}  // namespace otv
