#pragma once

#include <cstddef>

namespace platform::web {

/// What a page may bring to the main loop: two token buckets, one of messages and one of bytes,
/// each refilled continuously at its rate up to its capacity. A message passes only when both
/// buckets hold enough for it; a refused message takes nothing, so a page that stops flooding is
/// heard again within a second.
///
/// A flood is the run of refusals from the first one until `kQuietSeconds` pass without any: its
/// first refusal is told apart (worth one console line), whatever passes in between, so a page
/// that sends a little more than the rate for a long time is told of once, not at every refill.
///
/// Time is the caller's clock, in seconds (the main run loop's `now()`). Main thread only.
class MessageBudget {
 public:
  struct Limits {
    double messagesPerSecond;
    double messageCapacity;
    double bytesPerSecond;
    double byteCapacity;
  };

  /// How `take` went.
  enum class Admission {
    admitted,
    /// Refused, and the first refusal of a flood (none for `kQuietSeconds` before it): the
    /// moment a flood starts, worth one console line.
    firstRefused,
    refused,
  };

  /// How long a flood must stay quiet to end.
  static constexpr double kQuietSeconds = 5;

  MessageBudget(const Limits& limits, double now);

  /// Takes one message and `bytes` when both are there.
  Admission take(std::size_t bytes, double now);

 private:
  void refill(double now);

  Limits limits_;
  double messages_;
  double bytes_;
  double refilledAt_;
  bool refused_ = false;
  double refusedAt_ = 0;
};

}  // namespace platform::web
