// CameraShake and the shared shake run: random local offsets, then back to rest.
#include "camera/camera_shake.h"

#include "platform/log.h"
#include "platform/random.h"
#include "platform/time.h"

namespace sky {

void LocalShake::Start(Component& owner, SceneObject& cam, float duration, float strength) {
  End(owner);
  cam_ = &cam;
  restPosition_ = cam.GetTransform().LocalPosition();
  shakingEnumerator_ = owner.Run(C_Shaking(duration, strength));
}

void LocalShake::End(Component& owner) {
  owner.Stop(shakingEnumerator_);
  PutBack();
}

void LocalShake::PutBack() {
  if (!displaced_) return;
  displaced_ = false;
  if (SceneObject* cam = cam_.Get()) cam->GetTransform().SetLocalPosition(restPosition_);
}

Routine LocalShake::C_Shaking(float duration, float strength) {
  float elapsed = 0.0f;
  while (elapsed < duration) {
    SceneObject* cam = cam_.Get();
    if (!cam) break;
    // Drawn in a fixed order, x then y, so a seeded run replays the same jitter.
    const float x = Rand().Range(-1.0f, 1.0f);
    const float y = Rand().Range(-1.0f, 1.0f);
    displaced_ = true;
    cam->GetTransform().SetLocalPosition(restPosition_ + glm::vec3(x * strength, y * strength, 0.0f));
    elapsed += clock::FrameDelta();
    co_await NextFrame{};
  }
  displaced_ = false;
  if (SceneObject* cam = cam_.Get()) cam->GetTransform().SetLocalPosition(restPosition_);
}

SKY_COMPONENT(CameraShake)

void CameraShake::Describe(Schema<CameraShake>& s) {
  s.Field("cam", &CameraShake::cam);
  s.Field("cameraShakeStrength", &CameraShake::cameraShakeStrength);
  s.Field("cameraShakeDuration", &CameraShake::cameraShakeDuration);
  s.Method("ShakeCamera", &CameraShake::ShakeWithDefaults);
}

void CameraShake::OnWake() { Instance = this; }

// Disabling ends the routine wherever it was; the camera must not stay
// jittered.
void CameraShake::OnDisabled() { shake_.End(*this); }

void CameraShake::ShakeCamera(float duration, float strength) { Shake(duration, strength); }

void CameraShake::Shake(float duration, float strength) {
  if (duration == 0.0f || strength == 0.0f) {
    duration = cameraShakeDuration;
    strength = cameraShakeStrength;
  }
  SceneObject* target = cam.Get();
  if (!target) {
    log::Error("CameraShake on \"{}\": cam is not set", Object().name);
    return;
  }
  shake_.Start(*this, *target, duration, strength);
}

}  // namespace sky
