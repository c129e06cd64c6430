#pragma once

#include <cstdint>

namespace otv {

/// The two whole percentages of a head-to-head poll's result, left and right; they add up to 100.
struct OTVHeadToHeadPollPercentages {
  std::int64_t option1 = 0;
  std::int64_t option2 = 0;
  friend bool operator==(const OTVHeadToHeadPollPercentages&, const OTVHeadToHeadPollPercentages&) = default;
};

}  // namespace otv
