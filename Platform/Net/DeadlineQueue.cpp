#include "Platform/Net/DeadlineQueue.h"

#include <utility>

#include "Platform/Runtime/RunLoop.h"

namespace platform::net {

DeadlineQueue::Handle DeadlineQueue::add(double seconds, Expired expired) {
  const Handle handle = entries_.emplace(runtime::RunLoop::main().now() + seconds, std::move(expired));
  // The timer moves only for an earlier deadline; a later one waits for the timer to come round.
  if (handle->first < armedFor_) arm();
  return handle;
}

void DeadlineQueue::arm() {
  timer_.cancel();
  armedFor_ = std::numeric_limits<double>::infinity();
  if (entries_.empty()) return;
  armedFor_ = entries_.begin()->first;
  timer_ = runtime::RunLoop::main().schedule(armedFor_ - runtime::RunLoop::main().now(), false,
                                             [weak = weak_from_this()] {
                                               if (auto self = weak.lock()) self->fire();
                                             });
}

void DeadlineQueue::fire() {
  armedFor_ = std::numeric_limits<double>::infinity();
  const auto self = shared_from_this();
  const double now = runtime::RunLoop::main().now();
  // A callback may add or remove others; each one due is taken out before it runs.
  while (!entries_.empty() && entries_.begin()->first <= now) {
    Expired expired = std::move(entries_.begin()->second);
    entries_.erase(entries_.begin());
    expired();
  }
  if (!entries_.empty() && entries_.begin()->first < armedFor_) arm();
}

}  // namespace platform::net
