#pragma once

#include <chrono>
#include <cstddef>

typedef struct _GstElement GstElement;

namespace platform::media {

/// The pipelines that may run, so that the process's exit can stop their streaming threads
/// (MediaExit.h says why and when).
///
/// A player lists its pipeline while it holds it. `stopAll` brings every listed pipeline to the
/// NULL state, which joins its streaming threads, on a thread of its own, and waits for that at
/// most until `deadline`. Nothing is freed: the pipelines and their players stay as they are
/// while the process ends. A pipeline listed after `stopAll` began is not stopped by it.
///
/// `add` and `remove` are for the main thread; `stopAll` for any thread.
class PipelinesAtExit {
 public:
  struct Outcome {
    /// How many listed pipelines were not stopped by the deadline.
    std::size_t left = 0;
    /// The system refused the thread that stops them: none was stopped.
    bool threadRefused = false;
  };

  /// Lists `pipeline` until `remove`.
  static void add(GstElement* pipeline);
  static void remove(GstElement* pipeline);

  /// Stops every listed pipeline, waiting at most until `deadline`; without a listed pipeline it
  /// starts nothing and returns at once.
  static Outcome stopAll(std::chrono::steady_clock::time_point deadline);
};

}  // namespace platform::media
