#include "Platform/Web/MessageBudget.h"

#include <algorithm>

namespace platform::web {

MessageBudget::MessageBudget(const Limits& limits, double now)
    : limits_(limits), messages_(limits.messageCapacity), bytes_(limits.byteCapacity), refilledAt_(now) {}

void MessageBudget::refill(double now) {
  const double elapsed = std::max(0.0, now - refilledAt_);
  refilledAt_ = std::max(refilledAt_, now);
  messages_ = std::min(limits_.messageCapacity, messages_ + elapsed * limits_.messagesPerSecond);
  bytes_ = std::min(limits_.byteCapacity, bytes_ + elapsed * limits_.bytesPerSecond);
}

MessageBudget::Admission MessageBudget::take(std::size_t bytes, double now) {
  refill(now);
  const auto size = static_cast<double>(bytes);
  if (messages_ >= 1 && bytes_ >= size) {
    messages_ -= 1;
    bytes_ -= size;
    return Admission::admitted;
  }
  const bool flooding = refused_ && refilledAt_ - refusedAt_ < kQuietSeconds;
  refused_ = true;
  refusedAt_ = refilledAt_;
  return flooding ? Admission::refused : Admission::firstRefused;
}

}  // namespace platform::web
