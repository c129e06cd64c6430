#pragma once

#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "Platform/Runtime/Timer.h"

namespace platform::net {

/// Runs callbacks at their due times on the main run loop, with one timer for all of them: a timer
/// per request would cost every request a source of the loop, and nearly every request ends long
/// before its deadline. Made with std::make_shared; main thread only.
class DeadlineQueue : public std::enable_shared_from_this<DeadlineQueue> {
 public:
  using Expired = std::function<void()>;
  using Entries = std::multimap<double, Expired>;
  /// One waiting callback. Valid until it is removed or its callback starts.
  using Handle = Entries::iterator;

  ~DeadlineQueue() { timer_.cancel(); }

  /// Runs `expired` once, `seconds` from now (never inside this call), unless removed before.
  Handle add(double seconds, Expired expired);
  /// Forgets a callback that has not started.
  void remove(Handle handle) { entries_.erase(handle); }

 private:
  void arm();
  void fire();

  Entries entries_;
  runtime::Timer timer_;
  double armedFor_ = std::numeric_limits<double>::infinity();
};

}  // namespace platform::net
