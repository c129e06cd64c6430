#pragma once

#include <array>

namespace platform::animation {

/// The pacing of an animation: a cubic Bézier from (0, 0) to (1, 1) with two control points,
/// mapping the elapsed fraction of a segment to the fraction of its change.
///
/// Control points are kept as 32-bit floats, as given. Their x coordinates must lie in 0...1
/// (outside values are clamped, with a console line); y may overshoot. A control point that
/// is not a finite number makes the function linear, with a console line.
class TimingFunction {
 public:
  TimingFunction(float c1x, float c1y, float c2x, float c2y);

  /// (0, 0, 1, 1): constant speed.
  static TimingFunction linear();
  /// (0.42, 0, 0.58, 1): the default curve of view animations.
  static TimingFunction easeInEaseOut();
  /// (0.42, 0, 1, 1).
  static TimingFunction easeIn();
  /// (0, 0, 0.58, 1).
  static TimingFunction easeOut();

  /// c1x, c1y, c2x, c2y.
  std::array<float, 4> controlPoints() const { return points_; }
  /// The curve's y at x = `t`; `t` is clamped to 0...1 (not a number counts as 0).
  double evaluate(double t) const;

  friend bool operator==(const TimingFunction& a, const TimingFunction& b) { return a.points_ == b.points_; }

 private:
  double curveX(double s) const { return ((ax_ * s + bx_) * s + cx_) * s; }
  double curveY(double s) const { return ((ay_ * s + by_) * s + cy_) * s; }
  double slopeX(double s) const { return (3 * ax_ * s + 2 * bx_) * s + cx_; }
  double parameterFor(double x) const;

  std::array<float, 4> points_;
  // Polynomial coefficients of x(s) and y(s) = a·s³ + b·s² + c·s.
  double ax_, bx_, cx_, ay_, by_, cy_;
  bool linear_;
};

}  // namespace platform::animation
