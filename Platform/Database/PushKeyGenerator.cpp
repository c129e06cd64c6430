#include "Platform/Database/PushKeyGenerator.h"

#include "Platform/Runtime/Random.h"

namespace platform::database {
namespace {
constexpr char kAlphabet[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
}

std::string PushKeyGenerator::next(std::int64_t milliseconds) {
  if (milliseconds == lastTime_) {
    // Same millisecond: count the random part up by one (wrapping digits carry leftwards).
    int i = static_cast<int>(lastRandom_.size()) - 1;
    for (; i >= 0 && lastRandom_[i] == 63; --i) lastRandom_[i] = 0;
    if (i >= 0) ++lastRandom_[i];
  } else {
    lastTime_ = milliseconds;
    for (auto& digit : lastRandom_) digit = static_cast<int>(runtime::Random::uniform(64));
  }
  std::string key(kLength, '-');
  std::uint64_t time = milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
  for (int i = 7; i >= 0; --i) {
    key[i] = kAlphabet[time % 64];
    time /= 64;
  }
  for (std::size_t i = 0; i < lastRandom_.size(); ++i) key[8 + i] = kAlphabet[lastRandom_[i]];
  return key;
}

}  // namespace platform::database
