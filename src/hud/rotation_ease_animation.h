// RotationEaseAnimation: an eased turn of a transform to a target rotation
// and back, optionally swinging for ever.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "util/easing.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class RotationEaseAnimation : public Component {
 public:
  // The transform that turns; not necessarily this component's own.
  Ref<SceneObject> targetTransform;
  // Euler angles in degrees (X, then Y, then Z).
  glm::vec3 targetEuler{0.0f, 0.0f, 0.0f};
  // Seconds per move.
  float motionDuration = 1.0f;
  EasingType motionType;
  // Swing back and forth between the two rotations after the first move.
  bool loop = false;
  // The target's local rotation when the component started.
  glm::quat intialRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // 1 after a move towards the target began, 0 after one towards the start.
  int32_t curRotation = 0;

  // "Rotate" in the level editor.
  void GoToTargetRotation();
  // "Reset" in the level editor.
  void GoToInitialRotation();

  void OnBegin() override;

  static void Describe(Schema<RotationEaseAnimation>& s);

 private:
  void StartRotation(const glm::quat& target);
  Routine C_Rotating(glm::quat target);
};

}  // namespace sky
