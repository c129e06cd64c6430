#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Render/VideoFrameSink.h"
#include "Platform/Runtime/Service.h"

namespace platform::media {

/// The system media player: plays one item (a stream URL) at a time and shows its picture in a
/// frame sink. Lives on the main thread.
///
/// Three values can be observed: `rate`, the current item's `isPlaybackLikelyToKeepUp` and the
/// current item's `error`. Observers run on the main thread, synchronously, once for each change
/// of their value, from the call or the main-loop event that changed it.
///
/// `rate` is 1 while the player plays, or holds playback only to buffer, and 0 otherwise:
/// - `play()` makes it 1 at once on an item that has started (been likely to keep up); on one
///   that has not, it becomes 1 when the item first becomes likely to keep up, just before the
///   flag turns true, so a rate of 1 never comes before the item's media (on an item that failed
///   or ended it stays 0);
/// - `pause()`, the end of the item and a failure of the item make it 0;
/// - replacing the item keeps it: a player asked to play plays the new item when it is ready.
/// `isPlaybackLikelyToKeepUp`:
/// - false as soon as an item is set (replacing the item is a change of this value, and of the
///   error when the old item had one, whatever the new item's flag is), and false without item;
/// - false until the item's media has arrived: being on the way (a playlist asked for, a host
///   being looked up, a connection made) does not count;
/// - false while the player buffers (playback waits meanwhile, the rate stays as it was);
/// - true once enough is buffered to play (or show a paused first picture) or the item plays;
/// - false again when the item fails.
/// A player asked to play that makes no progress for a bounded time fails the item, so an
/// observer is never left waiting: see the implementation for the bound.
/// A failure sets `error` first, then the rate 0, then the flag false, so an observer of the
/// rate can tell a failure from a pause by looking at `error()`.
class MediaPlayer {
 public:
  enum class Key { rate, playbackLikelyToKeepUp, error };
  using Listener = std::function<void()>;
  using ObserverId = std::uint64_t;
  using Factory = std::function<std::shared_ptr<MediaPlayer>()>;

  virtual ~MediaPlayer() = default;

  /// A new player with no item, made by the installed factory: a GStreamerMediaPlayer unless a
  /// test installed another factory.
  static std::shared_ptr<MediaPlayer> make();
  /// The factory `make()` uses.
  static runtime::Service<Factory>& service();

  /// Makes a new item for `url` the current one (none: no item). A URL the player cannot use
  /// gives an item whose `error` is set.
  virtual void replaceCurrentItem(const std::optional<std::string>& url) = 0;
  /// Plays the current item (now, or once an item is set): the rate is 1 on return when the item
  /// has started, else once it does; a current item that failed or ended changes nothing
  /// (replace the item to play again).
  virtual void play() = 0;
  /// Pauses: the rate is 0 on return.
  virtual void pause() = 0;
  /// Where the picture goes from now on; an expired sink receives nothing.
  virtual void setVideoSink(std::weak_ptr<render::VideoFrameSink> sink) = 0;

  float rate() const { return rate_; }
  const std::optional<std::string>& currentItemUrl() const { return currentItemUrl_; }
  /// False while there is no item.
  bool isPlaybackLikelyToKeepUp() const { return likelyToKeepUp_; }
  /// Why the current item failed, or nothing.
  const std::optional<std::string>& error() const { return error_; }

  /// Calls `listener` after each change of `key`'s value from now on.
  ObserverId addObserver(Key key, Listener listener);
  /// Ends an observation; an id that is not (or no longer) registered is ignored.
  void removeObserver(ObserverId id);

 protected:
  void setRate(float rate);
  void setLikelyToKeepUp(bool likely);
  void setError(std::string description);
  /// Records the new current item: not likely to keep up, no error, not ended; the rate stays.
  /// Tells the observers.
  void setCurrentItem(const std::optional<std::string>& url);
  /// The current item failed: sets the error, then the rate 0, then not likely to keep up.
  void failCurrentItem(std::string description);
  /// The current item played to its end: the rate becomes 0.
  void endCurrentItem();
  /// Whether `play()` may make the rate 1: the current item neither failed nor ended.
  bool currentItemCanPlay() const { return !error_ && !ended_; }

 private:
  void notify(Key key);

  float rate_ = 0;
  bool likelyToKeepUp_ = false;
  std::optional<std::string> currentItemUrl_;
  std::optional<std::string> error_;
  bool ended_ = false;
  ObserverId nextId_ = 1;
  std::map<ObserverId, std::pair<Key, Listener>> observers_;
};

}  // namespace platform::media
