/*
 * Checks TimingFunction, a cubic Bézier easing from (0,0) to (1,1) with two float control points.
 * The tests compare it against reference values and against points computed directly from the
 * curve's parametric form. They also check clamping of input outside 0 to 1 and of NaN, storage as
 * floats and equality, and how unusable control points are mended with a log line.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "Platform/Animation/TimingFunction.h"
#include "Platform/Runtime/Log.h"

namespace otvtest {

using platform::animation::TimingFunction;
using platform::runtime::LogCapture;

namespace {

struct Curve {
  const char* name;
  TimingFunction function;
  // The curve's y at x = 0.1, 0.25, 0.5, 0.75, 0.9, found by bisection on the Bézier polynomial
  // in double precision from the float control points.
  std::array<double, 5> expected;
};

const std::array<double, 5> kXs{0.1, 0.25, 0.5, 0.75, 0.9};

const Curve kCurves[] = {
    {"linear", TimingFunction::linear(), {0.1, 0.25, 0.5, 0.75, 0.9}},
    {"easeInEaseOut", TimingFunction::easeInEaseOut(), {0.019722455, 0.129161939, 0.500000019, 0.870838078, 0.980277548}},
    {"easeIn", TimingFunction::easeIn(), {0.017026610, 0.093464654, 0.315356819, 0.621861875, 0.839427849}},
    {"easeOut", TimingFunction::easeOut(), {0.160572158, 0.378138138, 0.684643195, 0.906535353, 0.982973391}},
    {"zoom A", TimingFunction(0.55f, 0.055f, 0.675f, 0.19f), {0.011625525, 0.038683337, 0.145268355, 0.446686017, 0.758315940}},
    {"zoom B", TimingFunction(0.175f, 0.885f, 0.32f, 1.0f), {0.424290364, 0.761077864, 0.945639484, 0.991905386, 0.999014490}},
};

// A point of the curve straight from its Bernstein form at parameter s.
std::array<double, 2> bezierPoint(const TimingFunction& function, double s) {
  // The P0 term drops out because P0 is the origin, and P3 = (1,1) adds s³ to both x and y. At s =
  // 0.5 the weights are a = b = 0.375 and d = 0.125.
  const auto c = function.controlPoints();
  const double a = 3 * (1 - s) * (1 - s) * s, b = 3 * (1 - s) * s * s, d = s * s * s;
  return {a * c[0] + b * c[2] + d, a * c[1] + b * c[3] + d};
}

}  // namespace

TEST(TimingFunction, MatchesReferenceValuesAndPointsOnTheCurve) {
  for (const auto& curve : kCurves) {
    SCOPED_TRACE(curve.name);
    for (std::size_t i = 0; i < kXs.size(); ++i) {
      EXPECT_NEAR(curve.function.evaluate(kXs[i]), curve.expected[i], 1e-7) << "x = " << kXs[i];
    }
    // For each parameter from 0.05 to 0.95, evaluating at that point's x must give its y, so
    // evaluate inverts x(s) correctly.
    for (double s = 0.05; s < 1; s += 0.05) {
      const auto [x, y] = bezierPoint(curve.function, s);
      EXPECT_NEAR(curve.function.evaluate(x), y, 1e-7) << "s = " << s;
    }
    EXPECT_EQ(curve.function.evaluate(0), 0);
    EXPECT_EQ(curve.function.evaluate(1), 1);
    // Inputs below 0, above 1 and NaN clamp to the ends, so evaluate returns exactly 0 or 1.
    EXPECT_EQ(curve.function.evaluate(-0.5), 0);
    EXPECT_EQ(curve.function.evaluate(1.5), 1);
    EXPECT_EQ(curve.function.evaluate(std::numeric_limits<double>::quiet_NaN()), 0);
  }
}

TEST(TimingFunction, KeepsControlPointsAsFloats) {
  const TimingFunction a(0.55f, 0.055f, 0.675f, 0.19f);
  EXPECT_EQ(a.controlPoints(), (std::array<float, 4>{0.55f, 0.055f, 0.675f, 0.19f}));
  EXPECT_EQ(a, TimingFunction(0.55f, 0.055f, 0.675f, 0.19f));
  EXPECT_FALSE(a == TimingFunction::linear());
}

TEST(TimingFunction, UnusableControlPointsAreMendedWithALogLine) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::array<float, 4> given;
    std::array<float, 4> kept;
    const char* line;
  };
  // x control points outside 0 to 1 are clamped, while y may leave that range without a log line.
  // A non-finite point replaces all four points with the linear ones.
  const Case cases[] = {
      {{-0.5f, 0.2f, 1.5f, 0.8f}, {0.0f, 0.2f, 1.0f, 0.8f}, "TimingFunction: control point x outside 0...1 clamped"},
      {{0.2f, nan, 0.5f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f}, "TimingFunction: control point is not a finite number"},
      {{0.2f, -2.0f, 0.5f, 3.0f}, {0.2f, -2.0f, 0.5f, 3.0f}, nullptr},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const TimingFunction function(c.given[0], c.given[1], c.given[2], c.given[3]);
    EXPECT_EQ(function.controlPoints(), c.kept);
    if (c.line) {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_EQ(log.lines()[0].rfind(c.line, 0), 0u) << log.lines()[0];
    } else {
      EXPECT_TRUE(log.lines().empty());
    }
    // Whatever was mended, evaluate stays finite on a grid of steps of 0.125 across 0 to 1.
    for (double x = 0; x <= 1; x += 0.125) EXPECT_TRUE(std::isfinite(function.evaluate(x)));
  }
}

}  // namespace otvtest
