// CameraMan: the timed glide between views and the camera shake.
#include "camera/camera_man.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/time.h"
#include "util/rotation_blend.h"

namespace sky {

SKY_COMPONENT(CameraMan)

void CameraMan::Describe(Schema<CameraMan>& s) {
  s.Field("defaultView", &CameraMan::defaultView);
  s.Field("lerpingDuration", &CameraMan::lerpingDuration).NonNegative();
  s.Field("cam", &CameraMan::cam);
  s.Field("cameraShakeStrength", &CameraMan::cameraShakeStrength);
  s.Field("cameraShakeDuration", &CameraMan::cameraShakeDuration);
  s.Method("ChangeView", &CameraMan::ChangeView);
  s.Method("ResetView", &CameraMan::ResetView);
  s.Method("ShakeCamera", static_cast<void (CameraMan::*)()>(&CameraMan::ShakeCamera));
}


void CameraMan::OnWake() { Instance = this; }

// Disabling ends the routines wherever they were; the camera must not stay
// jittered. A half-done view change simply stays where it got to.
void CameraMan::OnDisabled() { shake_.End(*this); }

void CameraMan::ChangeView(Ref<SceneObject> target) {
  if (!target) {
    log::Error("CameraMan.ChangeView on \"{}\": the view is not set", Object().name);
    return;
  }
  Stop(changingViewEnumerator);
  changingViewEnumerator = Run(C_ChangingView(target));
}

void CameraMan::ResetView() { ChangeView(defaultView); }

void CameraMan::ShakeCamera() { Shake(cameraShakeDuration, cameraShakeStrength); }

void CameraMan::ShakeCamera(float duration, float strength) {
  if (duration > 0.0f && strength > 0.0f) Shake(duration, strength);
}

void CameraMan::Shake(float duration, float strength) {
  // Written as "not above 0" so that a NaN takes the defaults too.
  if (!(duration > 0.0f) || !(strength > 0.0f)) {
    duration = cameraShakeDuration;
    strength = cameraShakeStrength;
  }
  SceneObject* target = cam.Get();
  if (!target) {
    log::Error("CameraMan on \"{}\": cam is not set", Object().name);
    return;
  }
  shake_.Start(*this, *target, duration, strength);
}

Routine CameraMan::C_ChangingView(Ref<SceneObject> target) {
  Transform& self = GetTransform();
  const double startTime = clock::Now();
  const glm::vec3 startPosition = self.Position();
  const glm::quat startRotation = self.Rotation();
  const float duration = lerpingDuration;
  while (clock::Now() < startTime + duration) {
    SceneObject* view = target.Get();
    if (!view) co_return;  // the view was destroyed: stay where the glide got to
    const float k = std::clamp(static_cast<float>((clock::Now() - startTime) / duration), 0.0f, 1.0f);
    const Transform& to = view->GetTransform();
    self.SetPositionAndRotation(startPosition + k * (to.Position() - startPosition),
                                Nlerp(startRotation, to.Rotation(), k));
    co_await NextFrame{};
  }
  if (SceneObject* view = target.Get())
    self.SetPositionAndRotation(view->GetTransform().Position(), view->GetTransform().Rotation());
}

}  // namespace sky
