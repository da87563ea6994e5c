// BasketAnimation: an eased swing of the basket to a set orientation and back.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "util/easing.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class BasketAnimation : public Component {
 public:
  // The object that is turned.
  Ref<SceneObject> basketRoot;
  // World Euler angles in degrees (X, then Y, then Z) of the swung pose.
  glm::vec3 targetEuler{0.0f, 0.0f, 0.0f};
  // Seconds of the swing to the target; 0 jumps there in the first frame.
  float inDuration = 0.0f;
  // Seconds of the swing back.
  float outDuration = 0.0f;
  EasingType inMotionType;
  EasingType outMotionType;
  // Raised when a swing starts.
  Event<> onAnimationStart;

  // Swings to targetEuler and back to the rotation the basket rests at. A
  // swing still running is ended: the new one starts from the pose reached
  // and returns to the same rest rotation. "Animate" in the level editor.
  void Animate();

  void OnDisabled() override;

  static void Describe(Schema<BasketAnimation>& s);

 private:
  void ReportSwingOutsidePlay() const;
  Routine C_Animating();
  // `easing` is one of this component's own fields, which outlive the run.
  Routine C_Swinging(glm::quat from, glm::quat to, float duration, const EasingType& easing);

  RoutineHandle animatingEnumerator_;
  // The rotation before the first of a run of overlapping swings; valid
  // while swinging_ is set.
  glm::quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool swinging_ = false;
};

}  // namespace sky
