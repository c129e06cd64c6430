#pragma once

#include <functional>
#include <memory>

#include "Platform/Runtime/Timer.h"

namespace platform::runtime {

/// The main run loop: the one thread everything of the SDK runs on.
///
/// Tasks posted with `post` run later, in the order they were posted, never inside the call
/// that posts them. Timers fire on the loop at or after their due time; due timers fire in
/// time order. `now()` is the loop's monotonic clock in seconds (virtual under ManualRunLoop).
class RunLoop {
 public:
  using Task = std::function<void()>;

  virtual ~RunLoop() = default;

  /// The process's main loop. Unless a test installed another (`setMain`), this is the GLib
  /// loop over the default main context, created on first use.
  static RunLoop& main();
  /// Installs `loop` as the main loop (tests install a ManualRunLoop); null restores the default.
  static void setMain(std::shared_ptr<RunLoop> loop);

  /// Queues `task` to run on the loop after the tasks already queued.
  virtual void post(Task task) = 0;
  /// Runs `callback` once after `seconds` (repeatedly every `seconds` when `repeats`).
  virtual Timer schedule(double seconds, bool repeats, Task callback) = 0;
  /// Monotonic time in seconds.
  virtual double now() const = 0;

  /// Runs the loop until `quit()`.
  virtual void run() = 0;
  /// Makes `run()` return after the current task.
  virtual void quit() = 0;
  /// Runs the loop until `done()` holds or `timeoutSeconds` of loop time passed; returns `done()`.
  virtual bool runUntil(const std::function<bool()>& done, double timeoutSeconds) = 0;
};

/// Installs a loop as the main loop for the lifetime of the guard (tests).
class ScopedMainRunLoop {
 public:
  explicit ScopedMainRunLoop(std::shared_ptr<RunLoop> loop) { RunLoop::setMain(std::move(loop)); }
  ~ScopedMainRunLoop() { RunLoop::setMain(nullptr); }
  ScopedMainRunLoop(const ScopedMainRunLoop&) = delete;
  ScopedMainRunLoop& operator=(const ScopedMainRunLoop&) = delete;
};

}  // namespace platform::runtime
