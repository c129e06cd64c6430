#include "Platform/Runtime/ManualRunLoop.h"

#include <cmath>

namespace platform::runtime {

void ManualRunLoop::post(Task task) { tasks_.push_back(std::move(task)); }

void ManualRunLoop::postFromAnyThread(Task task) {
  std::lock_guard<std::mutex> guard(postedLock_);
  posted_.push_back(std::move(task));
}

void ManualRunLoop::takePostedFromOtherThreads() {
  std::lock_guard<std::mutex> guard(postedLock_);
  for (auto& task : posted_) tasks_.push_back(std::move(task));
  posted_.clear();
}

std::size_t ManualRunLoop::pendingTaskCount() const {
  std::lock_guard<std::mutex> guard(postedLock_);
  return tasks_.size() + posted_.size();
}

Timer ManualRunLoop::schedule(double seconds, bool repeats, Task callback) {
  auto state = std::make_shared<Timer::State>();
  state->repeats = repeats;
  double interval = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
  // A repeating timer with no interval would spin forever in virtual time.
  if (repeats && interval == 0.0) interval = 1e-3;
  timers_.emplace(Key{now_ + interval, sequence_++}, Entry{state, interval, std::move(callback)});
  return Timer(state);
}

void ManualRunLoop::runPending() {
  for (takePostedFromOtherThreads(); !tasks_.empty(); takePostedFromOtherThreads()) {
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    if (task) task();
  }
}

bool ManualRunLoop::runOne() {
  takePostedFromOtherThreads();
  if (tasks_.empty()) return false;
  Task task = std::move(tasks_.front());
  tasks_.pop_front();
  if (task) task();
  return true;
}

void ManualRunLoop::fire(std::map<Key, Entry>::iterator it) {
  Entry entry = std::move(it->second);
  timers_.erase(it);
  if (entry.state->cancelled) return;
  entry.state->fired = true;
  if (entry.state->repeats) {
    timers_.emplace(Key{now_ + entry.interval, sequence_++}, Entry{entry.state, entry.interval, entry.callback});
  }
  entry.callback();
}

void ManualRunLoop::dropCancelled() {
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->second.state->cancelled ? timers_.erase(it) : std::next(it);
  }
}

void ManualRunLoop::advance(double seconds) {
  const double target = now_ + (std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
  runPending();
  for (;;) {
    dropCancelled();
    if (timers_.empty() || timers_.begin()->first.first > target) break;
    auto it = timers_.begin();
    now_ = std::max(now_, it->first.first);
    fire(it);
    runPending();
  }
  now_ = target;
  runPending();
}

bool ManualRunLoop::advanceToNextTimer() {
  runPending();
  dropCancelled();
  if (timers_.empty()) return false;
  advance(timers_.begin()->first.first - now_);
  return true;
}

std::size_t ManualRunLoop::pendingTimerCount() const {
  std::size_t count = 0;
  for (const auto& [key, entry] : timers_) count += entry.state->cancelled ? 0 : 1;
  return count;
}

void ManualRunLoop::run() {
  quitRequested_ = false;
  while (!quitRequested_) {
    runPending();
    if (quitRequested_ || !advanceToNextTimer()) break;
  }
}

bool ManualRunLoop::runUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const double deadline = now_ + timeoutSeconds;
  runPending();
  while (!done()) {
    dropCancelled();
    if (timers_.empty() || timers_.begin()->first.first > deadline) {
      advance(deadline - now_);
      break;
    }
    advanceToNextTimer();
  }
  return done();
}

}  // namespace platform::runtime
