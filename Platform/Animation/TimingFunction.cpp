#include "Platform/Animation/TimingFunction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Runtime/Log.h"

namespace platform::animation {

namespace {

std::array<float, 4> sanitised(float c1x, float c1y, float c2x, float c2y) {
  if (!std::isfinite(c1x) || !std::isfinite(c1y) || !std::isfinite(c2x) || !std::isfinite(c2y)) {
    runtime::Log::line("TimingFunction: control point is not a finite number; using linear timing");
    return {0.0f, 0.0f, 1.0f, 1.0f};
  }
  if (c1x < 0 || c1x > 1 || c2x < 0 || c2x > 1) {
    runtime::Log::line("TimingFunction: control point x outside 0...1 clamped (" + std::to_string(c1x) + ", " +
                       std::to_string(c2x) + ")");
    c1x = std::clamp(c1x, 0.0f, 1.0f);
    c2x = std::clamp(c2x, 0.0f, 1.0f);
  }
  return {c1x, c1y, c2x, c2y};
}

}  // namespace

TimingFunction::TimingFunction(float c1x, float c1y, float c2x, float c2y)
    : points_(sanitised(c1x, c1y, c2x, c2y)) {
  const double x1 = points_[0], y1 = points_[1], x2 = points_[2], y2 = points_[3];
  cx_ = 3 * x1;
  bx_ = 3 * (x2 - x1) - cx_;
  ax_ = 1 - cx_ - bx_;
  cy_ = 3 * y1;
  by_ = 3 * (y2 - y1) - cy_;
  ay_ = 1 - cy_ - by_;
  linear_ = x1 == y1 && x2 == y2;
}

TimingFunction TimingFunction::linear() { return TimingFunction(0.0f, 0.0f, 1.0f, 1.0f); }
TimingFunction TimingFunction::easeInEaseOut() { return TimingFunction(0.42f, 0.0f, 0.58f, 1.0f); }
TimingFunction TimingFunction::easeIn() { return TimingFunction(0.42f, 0.0f, 1.0f, 1.0f); }
TimingFunction TimingFunction::easeOut() { return TimingFunction(0.0f, 0.0f, 0.58f, 1.0f); }

// x(s) rises monotonically on 0...1 (both control x lie there): Newton's method from s = x,
// falling back to bisection where the slope is too flat to trust.
double TimingFunction::parameterFor(double x) const {
  constexpr double kTolerance = 1e-9;
  double s = x;
  for (int i = 0; i < 8; ++i) {
    const double error = curveX(s) - x;
    if (std::fabs(error) < kTolerance) return s;
    const double slope = slopeX(s);
    if (std::fabs(slope) < 1e-6) break;
    s -= error / slope;
    if (s < 0 || s > 1) break;
  }
  double low = 0, high = 1;
  s = x;
  for (int i = 0; i < 64 && high - low > kTolerance; ++i) {
    const double value = curveX(s);
    if (std::fabs(value - x) < kTolerance) return s;
    (value < x ? low : high) = s;
    s = (low + high) / 2;
  }
  return s;
}

double TimingFunction::evaluate(double t) const {
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  if (linear_) return t;
  return curveY(parameterFor(t));
}

}  // namespace platform::animation
