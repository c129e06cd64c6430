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
  if (messages_ >= limits_.messageCapacity && bytes_ >= limits_.byteCapacity) refusing_ = false;
}

MessageBudget::Admission MessageBudget::take(std::size_t bytes, double now) {
  refill(now);
  const auto size = static_cast<double>(bytes);
  if (messages_ >= 1 && bytes_ >= size) {
    messages_ -= 1;
    bytes_ -= size;
    return Admission::admitted;
  }
  if (refusing_) return Admission::refused;
  refusing_ = true;
  return Admission::firstRefused;
}

void MessageBudget::takeMore(std::size_t bytes) { bytes_ -= static_cast<double>(bytes); }

}  // namespace platform::web
