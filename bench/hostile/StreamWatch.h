#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Media/MediaPlayer.h"

namespace otvbench {

class CountingSink;

/// The tests' live HLS stream (MediaTestServer's sliding live playlist over the 640x360, 30 fps
/// fixture, served from a thread of its own, started on first use for the rest of the process)
/// playing in the SDK's media player (`MediaPlayer::make()`), its picture going to a sink that
/// counts the frames it is shown: the video a host plays beside the work a row looks at. Lives on
/// the main thread; `frames` may be read on any.
///
/// The stream asks to play on construction. `waitUntilPlaying` turns the main loop until the player
/// plays (rate 1) with a frame shown, or it failed. The destructor lets the item go and turns the
/// loop until its pipeline is freed (at most 30 s), so that one run's pipeline is not another's
/// work.
class StreamWatch {
 public:
  StreamWatch();
  ~StreamWatch();
  StreamWatch(const StreamWatch&) = delete;
  StreamWatch& operator=(const StreamWatch&) = delete;

  /// At most `seconds`; whether the stream plays with a frame shown.
  bool waitUntilPlaying(double seconds);
  /// The frames shown so far.
  int frames() const;
  /// Why the stream does not play: there is no player, the player failed the item (its error), or
  /// the player stopped after it played; none while it plays or is on its way.
  std::optional<std::string> failure() const;

 private:
  std::shared_ptr<CountingSink> sink_;
  std::shared_ptr<platform::media::MediaPlayer> player_;
  bool played_ = false;
};

}  // namespace otvbench
