#pragma once

#include <functional>
#include <memory>

#include "Platform/Runtime/Service.h"
#include "Platform/Runtime/Timer.h"

namespace platform::runtime {

/// The main run loop: the one thread everything of the SDK runs on.
///
/// Tasks posted with `post` run later, in the order they were posted, never inside the call
/// that posts them. Everything here is for the loop's own thread, but `postFromAnyThread` and
/// `isLoopThread`, which any thread may call. Timers fire on the loop at or after their due time;
/// due timers fire in time order. `now()` is the loop's monotonic clock and `wallTime()` its
/// calendar clock, both in seconds (virtual under ManualRunLoop). Code that needs the time reads
/// it here, never from the system, so tests run in virtual time.
class RunLoop {
 public:
  using Task = std::function<void()>;

  virtual ~RunLoop() = default;

  /// The process's main loop: the GLib loop over the default main context, made on first use,
  /// unless another was installed (tests install a ManualRunLoop).
  static Service<RunLoop>& service();
  /// `service().get()`.
  static RunLoop& main();

  /// Queues `task` to run on the loop after the tasks already queued.
  virtual void post(Task task) = 0;
  /// Queues `task` from any thread to run on the loop's thread, never inside the call: for work
  /// another thread hands to the loop. Tasks one thread posts run in the order it posted them;
  /// how they fall among the tasks of other threads and of `post` is not said. Thread safe.
  virtual void postFromAnyThread(Task task) = 0;
  /// Whether the calling thread is the loop's own, so that a task it posts cannot run while it
  /// waits for it. Thread safe.
  virtual bool isLoopThread() const = 0;
  /// Runs `callback` once after `seconds` (repeatedly every `seconds` when `repeats`).
  virtual Timer schedule(double seconds, bool repeats, Task callback) = 0;
  /// Monotonic time in seconds.
  virtual double now() const = 0;
  /// Calendar time: seconds since 1970-01-01 UTC.
  virtual double wallTime() const = 0;

  /// Runs the loop until `quit()`.
  virtual void run() = 0;
  /// Makes `run()` return after the current task.
  virtual void quit() = 0;
  /// Runs the loop until `done()` holds or `timeoutSeconds` of loop time passed; returns `done()`.
  virtual bool runUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
};

}  // namespace platform::runtime
