#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace platform::runtime {

/// A value that its first reader loads and every later reader shares, for process-wide settings
/// read once.
///
/// Thread safety: `get` may be called from any number of threads at once; the loader runs
/// exactly once, the other first readers wait for it, and every reader sees its result (if the
/// loader throws, nothing is kept and the next reader loads again). Writing through the
/// returned reference is the caller's business (the SDK does it on the main thread only).
/// `reset` must not run at the same time as `get`.
template <class T>
class OnceValue {
 public:
  explicit OnceValue(std::function<T()> load) : load_(std::move(load)) {}

  /// The value, loaded on the first call.
  T& get() {
    Slot& slot = *slot_;
    std::call_once(slot.once, [&] { slot.value.emplace(load_()); });
    return *slot.value;
  }

  /// Forgets the value, so that the next `get` loads it again. Tests only.
  void reset() { slot_ = std::make_unique<Slot>(); }

 private:
  template <class>
  friend class ScopedOnceValue;

  struct Slot {
    std::once_flag once;
    std::optional<T> value;
  };

  std::function<T()> load_;
  std::unique_ptr<Slot> slot_ = std::make_unique<Slot>();
};

/// Starts a `OnceValue` afresh (not loaded) for the guard's lifetime, then puts back what it held
/// before, loaded or not, as `ScopedService` does for a service. Guards end in the reverse order
/// of their making. Tests only: not while another thread reads the value.
template <class T>
class ScopedOnceValue {
 public:
  explicit ScopedOnceValue(OnceValue<T>& value)
      : value_(value), previous_(std::exchange(value.slot_, std::make_unique<typename OnceValue<T>::Slot>())) {}
  ~ScopedOnceValue() { value_.slot_ = std::move(previous_); }
  ScopedOnceValue(const ScopedOnceValue&) = delete;
  ScopedOnceValue& operator=(const ScopedOnceValue&) = delete;

 private:
  OnceValue<T>& value_;
  std::unique_ptr<typename OnceValue<T>::Slot> previous_;
};

}  // namespace platform::runtime
