#pragma once

#include <functional>

namespace otv {

/// Runs `changes` as one view animation of the head-to-head poll: `duration` seconds, no delay,
/// the platform's default curve. `completion` (when given) runs once the animation has ended,
/// also when it was cut short.
void animatePoll(double duration, const std::function<void()>& changes, std::function<void()> completion = {});

}  // namespace otv
