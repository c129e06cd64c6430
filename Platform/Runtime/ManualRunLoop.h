#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/Runtime/RunLoop.h"

namespace platform::runtime {

/// A run loop in virtual time for tests. Nothing runs until the test says so: `runPending()`
/// runs the queued tasks (and those they queue), `advance(seconds)` moves the clock forward,
/// firing due timers in time order (same-time timers in the order they were scheduled) and
/// running queued tasks after each. The calendar clock moves with the monotonic one from
/// `wallTimeAtStart` (by default 2023-11-14 22:13:20 UTC). Its own thread is the one that made it;
/// tasks other threads post join the queue when it next runs a task.
class ManualRunLoop final : public RunLoop {
 public:
  static constexpr double kDefaultWallTimeAtStart = 1'700'000'000.0;

  explicit ManualRunLoop(double wallTimeAtStart = kDefaultWallTimeAtStart) : wallTimeAtStart_(wallTimeAtStart) {}

  void post(Task task) override;
  void postFromAnyThread(Task task) override;
  bool isLoopThread() const override { return std::this_thread::get_id() == thread_; }
  Timer schedule(double seconds, bool repeats, Task callback) override;
  double now() const override { return now_; }
  double wallTime() const override { return wallTimeAtStart_ + now_; }
  void run() override;
  void quit() override { quitRequested_ = true; }
  bool runUntil(const std::function<bool()>& done, double timeoutSeconds) override;

  /// Runs queued tasks until the queue is empty (tasks they post run too).
  void runPending();
  /// Runs the oldest queued task, as one turn of a real loop would; false when none was queued.
  bool runOne();
  /// Moves the clock forward by `seconds`, firing every timer that falls due on the way.
  void advance(double seconds);
  /// Advances to the next due timer, if any; returns false when no timer is pending.
  bool advanceToNextTimer();
  /// Number of timers still able to fire.
  std::size_t pendingTimerCount() const;
  std::size_t pendingTaskCount() const;

 private:
  struct Entry {
    std::shared_ptr<Timer::State> state;
    double interval;
    Task callback;
  };
  // Keyed by (due time, scheduling sequence) so equal due times keep scheduling order.
  using Key = std::pair<double, std::uint64_t>;

  void fire(std::map<Key, Entry>::iterator it);
  void dropCancelled();
  // Moves the tasks other threads posted to the end of the queue.
  void takePostedFromOtherThreads();

  double wallTimeAtStart_;
  double now_ = 0;
  std::uint64_t sequence_ = 0;
  std::deque<Task> tasks_;
  const std::thread::id thread_ = std::this_thread::get_id();
  mutable std::mutex postedLock_;
  std::deque<Task> posted_;
  std::map<Key, Entry> timers_;
  bool quitRequested_ = false;
};

}  // namespace platform::runtime
