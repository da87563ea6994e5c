// CameraShake: jitters a camera transform in its local x and y for a moment;
// also the shake run it shares with CameraMan.
#pragma once

#include <glm/vec3.hpp>

#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

// The one running shake of a camera component and the rest position it
// returns the camera to. A new shake ends the running one and puts the
// camera back before it reads the rest position, so overlapping shakes can
// never leave the camera resting somewhere it was only jittered to.
class LocalShake {
 public:
  // Shakes `cam` for `duration` seconds of scaled time by up to `strength`
  // local units in x and y; a duration of 0 or less ends in the first frame.
  void Start(Component& owner, SceneObject& cam, float duration, float strength);
  // Ends the running shake, if any, with the camera back at rest.
  void End(Component& owner);

 private:
  Routine C_Shaking(float duration, float strength);
  void PutBack();

  RoutineHandle shakingEnumerator_;
  Ref<SceneObject> cam_;
  glm::vec3 restPosition_{0.0f};
  bool displaced_ = false;
};

class CameraShake : public Component {
 public:
  // The last CameraShake to wake.
  static inline Ref<CameraShake> Instance;

  // The camera transform that is shaken in its local space.
  Ref<SceneObject> cam;
  // Local units; used when a request passes 0.
  float cameraShakeStrength = 0.4f;
  // Seconds; used when a request passes 0.
  float cameraShakeDuration = 0.15f;

  // A duration or strength of exactly 0 takes both defaults; negative
  // values are used as they are (a negative duration ends at once).
  void ShakeCamera(float duration = 0.0f, float strength = 0.0f);
  // Applies the default rule above and starts the shake.
  void Shake(float duration, float strength);

  void OnWake() override;
  void OnDisabled() override;

  static void Describe(Schema<CameraShake>& s);

 private:
  void ShakeWithDefaults() { ShakeCamera(); }

  LocalShake shake_;
};

}  // namespace sky
