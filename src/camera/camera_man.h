// CameraMan: glides a camera holder to the pose of a view transform and
// shakes the camera inside it.
#pragma once

#include <glm/gtc/quaternion.hpp>

#include "camera/camera_shake.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class CameraMan : public Component {
 public:
  // The last CameraMan to wake.
  static inline Ref<CameraMan> Instance;

  // The pose ResetView returns to.
  Ref<SceneObject> defaultView;
  // Seconds a view change takes; 0 cuts straight to the view.
  float lerpingDuration = 1.0f;
  // The camera transform that is shaken in its local space.
  Ref<SceneObject> cam;
  // Local units.
  float cameraShakeStrength = 0.03f;
  // Seconds.
  float cameraShakeDuration = 0.04f;
  RoutineHandle changingViewEnumerator;

  // Moves this object to the target's world pose over lerpingDuration,
  // following the target if it moves. A change in progress is replaced and
  // the new one starts from the pose reached so far.
  void ChangeView(Ref<SceneObject> target);
  void ResetView();
  // Shakes with the default duration and strength.
  void ShakeCamera();
  // Shakes only when both values are above 0; otherwise does nothing.
  void ShakeCamera(float duration, float strength);
  // Shakes; a duration or strength that is not above 0 takes both defaults.
  void Shake(float duration, float strength);

  void OnWake() override;
  void OnDisabled() override;

  static void Describe(Schema<CameraMan>& s);

 private:
  Routine C_ChangingView(Ref<SceneObject> target);

  LocalShake shake_;
};

}  // namespace sky
