#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace platform::database {

/// Makes the keys of new children: 20 characters of the service's 64-character alphabet
/// ("-", digits, upper-case letters, "_", lower-case letters, in that order of value), the first
/// 8 the time in milliseconds, the last 12 random. Keys made in the same millisecond continue from
/// the previous key (its random part plus one), so keys sort in the order they were made.
class PushKeyGenerator {
 public:
  static constexpr std::size_t kLength = 20;

  /// The key for `milliseconds` since the epoch; random draws come from runtime::Random.
  std::string next(std::int64_t milliseconds);

 private:
  std::int64_t lastTime_ = -1;
  std::array<int, 12> lastRandom_{};
};

}  // namespace platform::database
