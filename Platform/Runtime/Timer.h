#pragma once

#include <functional>
#include <memory>

namespace platform::runtime {

/// Handle on a scheduled one-shot or repeating timer. Copies share the same timer.
/// A default-constructed handle refers to no timer; `cancel()` on it does nothing.
class Timer {
 public:
  Timer() = default;

  /// Stops the timer: its callback never runs again (not even if already due). Idempotent.
  void cancel();
  /// True while the timer may still fire: not cancelled, and (for a one-shot) not yet fired.
  bool isValid() const;

  /// Shared state between a handle and the run loop that owns the timer.
  struct State {
    bool cancelled = false;
    bool fired = false;
    bool repeats = false;
    /// Set by a loop that must release resources when the timer is cancelled.
    std::function<void()> onCancel;
  };
  explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::runtime
