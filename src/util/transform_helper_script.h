// TransformHelperScript: commands for random uniform scales and rotations.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class TransformHelperScript : public Component {
 public:
  std::vector<Ref<SceneObject>> transforms;
  // Range of the uniform scale factor: x = min, y = max.
  glm::vec2 scale{1.0f, 1.0f};
  // Bounds of the world Euler angles, in degrees.
  glm::vec3 minRot{0.0f};
  glm::vec3 maxRot{0.0f};

  static void Describe(Schema<TransformHelperScript>& s);

  // "Scale": each listed object gets a local scale (s, s, s), s drawn from
  // [scale.x, scale.y].
  void RandomScale();
  // "Rotate": each listed object gets world Euler angles drawn per axis,
  // x first, from [minRot, maxRot].
  void RandomRotate();
};

}  // namespace sky
