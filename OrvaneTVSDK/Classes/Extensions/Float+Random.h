#pragma once

namespace otv {

/// A uniformly distributed float in [0, 1) from the platform's random source: 24 random bits,
/// so every result is exact and 1 is never reached.
float random();

/// random() x (max - min) + min in single precision. The ends are neither checked nor ordered:
/// with max below min the result lies between them the other way round.
float random(float min, float max);

}  // namespace otv
