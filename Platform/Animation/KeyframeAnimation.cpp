#include "Platform/Animation/KeyframeAnimation.h"

#include <algorithm>
#include <cmath>

#include "Platform/Foundation/LogText.h"

namespace platform::animation {

namespace {
bool allFinite(const std::vector<double>& numbers) {
  return std::all_of(numbers.begin(), numbers.end(), [](double v) { return std::isfinite(v); });
}
}  // namespace

bool KeyframeAnimation::hasUsableKeyTimes() const {
  if (keyTimes.size() != values.size()) return false;
  double previous = 0;
  for (double time : keyTimes) {
    if (!(time >= previous && time <= 1)) return false;
    previous = time;
  }
  return true;
}

std::optional<std::string> KeyframeAnimation::problem() const {
  if (!foundation::fromRawValue<KeyPath>(keyPath)) return "unknown key path " + foundation::quotedLogText(keyPath);
  if (values.empty()) return std::string("no values");
  if (!allFinite(values)) return std::string("a value is not a finite number");
  if (!allFinite(keyTimes)) return std::string("a key time is not a finite number");
  if (!std::isfinite(duration) || duration < 0) return std::string("duration is negative or not a finite number");
  return std::nullopt;
}

double KeyframeAnimation::valueAt(double progress) const {
  const std::size_t count = values.size();
  if (count == 0) return 0;
  if (count == 1) return values.front();
  const double p = progress > 0 ? std::min(progress, 1.0) : 0.0;
  std::size_t segment;
  double fraction;
  if (hasUsableKeyTimes()) {
    if (p <= keyTimes.front()) return values.front();
    if (p >= keyTimes.back()) return values.back();
    segment = static_cast<std::size_t>(std::upper_bound(keyTimes.begin(), keyTimes.end(), p) - keyTimes.begin()) - 1;
    const double span = keyTimes[segment + 1] - keyTimes[segment];
    fraction = span > 0 ? (p - keyTimes[segment]) / span : 1.0;
  } else {
    const double scaled = p * static_cast<double>(count - 1);
    segment = std::min(static_cast<std::size_t>(scaled), count - 2);
    fraction = scaled - static_cast<double>(segment);
  }
  if (segment < timingFunctions.size()) fraction = timingFunctions[segment].evaluate(fraction);
  return values[segment] + (values[segment + 1] - values[segment]) * fraction;
}

}  // namespace platform::animation
