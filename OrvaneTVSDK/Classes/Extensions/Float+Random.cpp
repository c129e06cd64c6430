#include "Extensions/Float+Random.h"

#include <cmath>

#include "Platform/Runtime/Random.h"

namespace otv {

float random() {
  // A 32-bit draw divided by 2^32 rounds up to exactly 1 for the top 128 draws in single
  // precision; 24 bits fit the float's mantissa exactly.
  const std::uint32_t draw = platform::runtime::Random::next32();
  return static_cast<float>(draw >> 8) * std::ldexp(1.0f, -24);
}

float random(float min, float max) { return random() * (max - min) + min; }

}  // namespace otv
