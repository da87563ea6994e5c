// Blending rotations the way the game's eased motions do.
#pragma once

#include <glm/gtc/quaternion.hpp>

namespace sky {

// Normalised linear interpolation along the shorter way round, unclamped:
// t outside [0, 1] (an overshooting easing) turns past the end or start.
inline glm::quat Nlerp(const glm::quat& from, glm::quat to, float t) {
  if (glm::dot(from, to) < 0.0f) to = -to;
  return glm::normalize(from * (1.0f - t) + to * t);
}

}  // namespace sky
