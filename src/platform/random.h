// The game's seeded random source: the same seed gives the same run.
#pragma once

#include <glm/vec2.hpp>

#include <cstdint>

namespace sky {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }

  void Seed(uint64_t seed);

  // Uniform float in the closed range [min, max] (either order).
  float Range(float min, float max);
  // Uniform int in the half-open range [min, max); returns min when the
  // range is empty.
  int Range(int min, int max);
  // Uniform point inside the unit disc.
  glm::vec2 InsideUnitDisc();
  // Uniform float in [0, 1].
  float Value();

  uint64_t NextBits();

 private:
  uint64_t state_[4] = {};
};

// The current world's generator.
Random& Rand();

}  // namespace sky
