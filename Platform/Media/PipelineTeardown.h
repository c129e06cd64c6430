#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

typedef struct _GstElement GstElement;

namespace platform::media {

/// Stops and frees the pipelines that players let go of, off the main thread, always.
///
/// Bringing a pipeline to the NULL state joins its streaming threads: it waits for the decoders to
/// finish the picture in hand, for the demuxer's download threads and for every element to close.
/// That takes a few milliseconds on a quiet machine and longer on a busy one, and it may never
/// end: GStreamer 1.22's `hlsdemux` pushes its end of stream into a full queue while it holds its
/// own lock, and the thread that would empty that queue may be waiting for that lock. A player
/// lets its pipeline go here once nothing of the player is reachable from it (bus watch removed,
/// frame and progress callbacks pointing at no player). The pipelines wait in the order handed
/// over for the teardown thread, which has each brought to NULL and released by a stopping thread
/// of its own, at most `kMostStopping` at once (not counting the ones set aside); no pipeline is
/// ever stopped or released on the thread that hands it over.
///
/// A stop that has not ended `kGiveUpSeconds` after it began is given up: its pipeline is set aside
/// (its stopping thread keeps it, and frees it should its stop ever end), one console line says so
/// on the main loop ("PipelineTeardown: set aside a pipeline whose stop did not end within 3 s
/// (N set aside)"), and its place goes to the next pipeline, on a fresh thread: one stop that
/// never ends holds up no later one. The threads run below the main thread's priority, so a new
/// stream's start and the main loop go first where the processors are busy.
///
/// Bounds: a pipeline handed over is always taken, so the bounds hold at the making of the next
/// one. While `kMostSetAside` pipelines are set aside, or `kMostWaiting` wait for the teardown
/// thread, `refusal` tells why no pipeline should be made. A player fails its new item with those
/// words while too many are set aside; while too many wait, its new item waits (bounded) for them
/// to be taken, then starts or fails: each player holds at most one pipeline, so at most
/// `kMostWaiting` plus one per player ever wait. When the system refuses the teardown thread or a
/// stopping thread, the pipelines wait (and play on, their sound included) until a thread starts:
/// the teardown thread is asked for again at the next hand-over or `refusal` once a backoff has
/// passed (1 s, doubling up to 60 s); a refused stopping thread is asked for again by the teardown
/// thread after the same backoff.
///
/// While the process exits, its exit sequence (MediaExit.h) marks the teardown as ending and waits
/// (bounded) for every pipeline handed over to be stopped and freed or set aside: a streaming
/// thread still running then could load a plugin while the libraries end. A set-aside pipeline is
/// never waited for: it makes the exit end early; nor is any while the system refuses the teardown
/// thread (nothing could stop them). Pipelines let go of after the exit began (a
/// player in a static that ends with the process) are neither stopped nor freed: every pipeline a
/// player held was stopped by the exit sequence already.
///
/// The lock the main thread shares with the teardown threads is held only to hand over, count and
/// read: never during a stop, a release, a thread's start or a console line.
///
/// `stopAndRelease` and `refusal` are for the main thread; `waitUntilIdle`, `setAside` and
/// `finishForExit` for any thread but the teardown ones.
class PipelineTeardown {
 public:
  static constexpr int kMostStopping = 4;
  static constexpr int kMostWaiting = 16;
  static constexpr int kMostSetAside = 4;
  static constexpr double kGiveUpSeconds = 3;

  /// Takes the caller's reference to `pipeline`: it is stopped (NULL state) and then released, on
  /// another thread. Returns at once.
  static void stopAndRelease(GstElement* pipeline);

  /// Why no new pipeline should be made now, in words for an item's error: too many set aside
  /// (it lasts until one of their stops ends, maybe never), or waiting (it passes as the stopping
  /// threads take them: `passes`). Nothing when one may.
  struct Refusal {
    std::string text;
    bool passes = false;
    friend bool operator==(const Refusal&, const Refusal&) = default;
  };
  static std::optional<Refusal> refusal();

  /// Waits until every pipeline handed over so far is stopped and released or set aside, at most
  /// `seconds`; whether it came to that.
  static bool waitUntilIdle(double seconds);

  /// How many pipelines are set aside now (given up, their stop not ended yet).
  static std::size_t setAside();

  struct ExitOutcome {
    /// Pipelines handed over and not yet stopped and freed, nor set aside.
    std::size_t left = 0;
    /// Pipelines set aside.
    std::size_t setAside = 0;
    /// The system refused the teardown thread: `left` wait for it, and nothing was waited for.
    bool threadRefused = false;
  };
  /// Hands nothing more to the threads from now on, then waits until every pipeline handed over is
  /// stopped and released or set aside, at most until `deadline` (not at all while the system has
  /// refused the teardown thread).
  static ExitOutcome finishForExit(std::chrono::steady_clock::time_point deadline);
};

}  // namespace platform::media
