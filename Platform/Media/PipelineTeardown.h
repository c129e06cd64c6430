#pragma once

#include <chrono>
#include <cstddef>

typedef struct _GstElement GstElement;

namespace platform::media {

/// Stops and frees the pipelines that players let go of, on a thread of its own.
///
/// Bringing a pipeline to the NULL state joins its streaming threads: it waits for the decoders to
/// finish the picture in hand, for the demuxer's download threads and for every element to close.
/// That takes a few milliseconds on a quiet machine and longer on a busy one, and it used to hold
/// the main loop while a host replaced a stream. A player lets its pipeline go here instead, once
/// nothing of the player is reachable from it (bus watch removed, frame and progress callbacks
/// pointing at no player): the pipeline then goes to NULL and its last reference goes on the
/// teardown thread, in the order handed over, while the main loop turns and the next stream starts.
///
/// Bounds: at most `kMostWaiting` pipelines wait for the thread (one that never finishes its stop
/// keeps the rest waiting); past that, and when the system refuses the thread, the pipeline is
/// stopped and freed on the calling thread, as before. The thread runs below the main thread's
/// priority, so a new stream's start and the main loop go first where the processors are busy.
///
/// While the process exits, its exit sequence (MediaExit.h) marks the teardown as ending, so that
/// nothing more is handed to the thread, and waits (bounded) for every pipeline handed over to be
/// stopped and freed: a streaming thread still running then could load a plugin while the
/// libraries end. Pipelines let go of after that (a player in a static that ends with the process)
/// are stopped and freed on the calling thread.
///
/// `stopAndRelease` is for the main thread; `waitUntilIdle` and `finishForExit` for any thread but
/// the teardown one.
class PipelineTeardown {
 public:
  static constexpr int kMostWaiting = 4;

  /// Takes the caller's reference to `pipeline`: it is stopped (NULL state) and then released.
  /// Returns at once unless the pipeline had to be stopped on this thread (see the bounds).
  static void stopAndRelease(GstElement* pipeline);

  /// Waits until every pipeline handed over so far is stopped and released, at most `seconds`;
  /// whether it came to that.
  static bool waitUntilIdle(double seconds);

  /// Hands nothing more to the thread from now on, then waits until every pipeline handed over
  /// is stopped and released, at most until `deadline`; how many were not.
  static std::size_t finishForExit(std::chrono::steady_clock::time_point deadline);
};

}  // namespace platform::media
