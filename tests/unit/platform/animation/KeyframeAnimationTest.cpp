/*
 * Checks the mapping of key paths to and from their raw strings, and KeyframeAnimation's value at
 * a given progress and its validation. Animations come from the fixture's keyframes helper, which
 * takes key path, values, key times, then optionally duration and timing functions.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Animation/KeyframeAnimation.h"
#include "unit/platform/animation/AnimationFixture.h"

namespace otvtest {

using platform::animation::KeyframeAnimation;
using platform::animation::KeyPath;
using platform::animation::TimingFunction;
using platform::foundation::fromRawValue;
using platform::foundation::rawValue;

TEST(KeyPath, RawValuesRoundTripAndOthersAreUnknown) {
  for (auto path : {KeyPath::positionX, KeyPath::positionY, KeyPath::opacity, KeyPath::scaleX, KeyPath::scaleY}) {
    EXPECT_EQ(fromRawValue<KeyPath>(rawValue(path)), path);
  }
  EXPECT_EQ(rawValue(KeyPath::scaleY), "transform.scale.y");
  // Near misses (case, a prefix of a valid path) and the empty string map to no key path.
  for (const char* other : {"position", "Opacity", "transform.scale", "bounds", ""}) {
    EXPECT_EQ(fromRawValue<KeyPath>(other), std::nullopt) << other;
  }
}

// Progress between two key times is mapped into that segment, eased by its own timing function if
// any, and interpolated. For example, wobble at 0.375 is halfway from 0.3 (40) to 0.45 (82), so
// 61. Scale at 0.55 is (0.55 - 0.4) / 0.6 = 0.25 into the second segment, so curve B is read at
// 0.25. Progress before the first or after the last key time holds the end value.
TEST(KeyframeAnimation, ValueAtProgress) {
  const TimingFunction a(0.55f, 0.055f, 0.675f, 0.19f), b(0.175f, 0.885f, 0.32f, 1.0f);
  // A slide-in with an overshoot (uneven key times, linear), a scale with one curve per segment,
  // key times that start late and end early, and values without key times (evenly spaced).
  const auto wobble = keyframes("position.x", {-100, -30, 40, 82, 12, 54, 40}, {0, 0.15, 0.3, 0.45, 0.6, 0.75, 1.0});
  const auto scale = keyframes("position.x", {1.0, 0.475, 0.1}, {0, 0.4, 1.0}, 1.0, {a, b});
  const auto inset = keyframes("position.x", {10, 20}, {0.25, 0.75});
  // Without usable key times three values sit at 0, 0.5 and 1, so 0.75 is halfway from 10 to 40,
  // giving 25.
  const auto even = keyframes("position.x", {0, 10, 40}, {});
  const auto mismatched = keyframes("position.x", {0, 10, 40}, {0, 1});
  const auto unordered = keyframes("position.x", {0, 10, 40}, {0, 0.8, 0.2});
  const auto single = keyframes("position.x", {7}, {});
  struct Case {
    const char* name;
    const KeyframeAnimation& animation;
    double progress;
    double expected;
  };
  const Case cases[] = {
      {"wobble start", wobble, 0, -100},
      {"wobble key 0.15", wobble, 0.15, -30},
      {"wobble key 0.45", wobble, 0.45, 82},
      {"wobble key 0.6", wobble, 0.6, 12},
      {"wobble between 0.3 and 0.45", wobble, 0.375, 61},
      {"wobble end", wobble, 1, 40},
      {"scale key 0.4", scale, 0.4, 0.475},
      {"scale curve A halfway", scale, 0.2, 1.0 + (0.475 - 1.0) * a.evaluate(0.5)},
      {"scale curve B at a quarter", scale, 0.55, 0.475 + (0.1 - 0.475) * b.evaluate(0.25)},
      {"scale end", scale, 1, 0.1},
      {"before the first key time", inset, 0.1, 10},
      {"inside", inset, 0.5, 15},
      {"after the last key time", inset, 0.9, 20},
      {"even spacing", even, 0.75, 25},
      {"key times of another count: even spacing", mismatched, 0.25, 5},
      {"decreasing key times: even spacing", unordered, 0.5, 10},
      {"single value", single, 0.5, 7},
      {"progress below 0 clamps", wobble, -1, -100},
      {"progress above 1 clamps", wobble, 2, 40},
      {"progress not a number counts as 0", wobble, std::numeric_limits<double>::quiet_NaN(), -100},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(c.animation.valueAt(c.progress), c.expected, 1e-9) << c.name;
  }
}

// problem() returns nothing for a usable animation, otherwise one message; each case breaks one
// rule, and zero duration with a single value passes.
TEST(KeyframeAnimation, ProblemsThatRefuseIt) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* keyPath;
    std::vector<double> values;
    std::vector<double> keyTimes;
    double duration;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"position.y", {0, 1}, {0, 1}, 1, std::nullopt},
      {"opacity", {1}, {}, 0, std::nullopt},
      {"position", {0, 1}, {}, 1, "unknown key path \"position\""},
      {"opacity", {}, {}, 1, "no values"},
      {"opacity", {0, nan}, {}, 1, "a value is not a finite number"},
      {"opacity", {0, 1}, {0, nan}, 1, "a key time is not a finite number"},
      {"opacity", {0, 1}, {}, -1, "duration is negative or not a finite number"},
      {"opacity", {0, 1}, {}, nan, "duration is negative or not a finite number"},
  };
  for (const auto& c : cases) {
    KeyframeAnimation animation(c.keyPath);
    animation.values = c.values;
    animation.keyTimes = c.keyTimes;
    animation.duration = c.duration;
    EXPECT_EQ(animation.problem(), c.problem) << c.keyPath;
  }
}

}  // namespace otvtest
