// RotationEaseAnimation: eased rotation moves and the endless swing.
#include "hud/rotation_ease_animation.h"

#include "platform/log.h"
#include "platform/time.h"
#include "util/rotation_blend.h"

namespace sky {

SKY_COMPONENT(RotationEaseAnimation)

void RotationEaseAnimation::Describe(Schema<RotationEaseAnimation>& s) {
  s.Field("targetTransform", &RotationEaseAnimation::targetTransform);
  s.Field("targetEuler", &RotationEaseAnimation::targetEuler);
  s.Field("motionDuration", &RotationEaseAnimation::motionDuration).NonNegative();
  s.Field("motionType", &RotationEaseAnimation::motionType);
  s.Field("loop", &RotationEaseAnimation::loop);
  s.Method("GoToTargetRotation", &RotationEaseAnimation::GoToTargetRotation);
  s.Method("GoToInitialRotation", &RotationEaseAnimation::GoToInitialRotation);
  s.Command("GoToTargetRotation", &RotationEaseAnimation::GoToTargetRotation, "Rotate");
  s.Command("GoToInitialRotation", &RotationEaseAnimation::GoToInitialRotation, "Reset");
}


void RotationEaseAnimation::OnBegin() {
  if (SceneObject* target = targetTransform.Get())
    intialRotation = target->GetTransform().LocalRotation();
}

void RotationEaseAnimation::GoToTargetRotation() {
  curRotation = 1;
  StartRotation(glm::quat(glm::radians(targetEuler)));
}

void RotationEaseAnimation::GoToInitialRotation() {
  curRotation = 0;
  StartRotation(intialRotation);
}

void RotationEaseAnimation::StartRotation(const glm::quat& target) {
  SceneObject* object = targetTransform.Get();
  if (!object) {
    log::Error("RotationEaseAnimation on \"{}\": targetTransform is not set", Object().name);
    return;
  }
  // In the level editor nothing runs: the command lands on the rotation.
  if (!IsActiveAndEnabled()) {
    object->GetTransform().SetLocalRotation(target);
    return;
  }
  // Earlier moves are not stopped; they run on beside this one.
  Run(C_Rotating(target));
}

Routine RotationEaseAnimation::C_Rotating(glm::quat target) {
  const double start = clock::Now();
  const float d = motionDuration;
  const glm::quat from = targetTransform ? targetTransform->GetTransform().LocalRotation() : target;
  while (clock::Now() < start + d) {
    const auto t = static_cast<float>((clock::Now() - start) / d);
    const float e = EaseValue(t, motionType.MotionType, motionType.easingEquationsParameters);
    if (SceneObject* o = targetTransform.Get())
      o->GetTransform().SetLocalRotation(Nlerp(from, target, e));
    co_await NextFrame{};
  }
  if (SceneObject* o = targetTransform.Get()) o->GetTransform().SetLocalRotation(target);
  if (!loop) co_return;
  // A move of no duration would swing back within this call, and again,
  // without end: let each swing take a frame at least.
  if (!(d > 0.0f)) co_await NextFrame{};
  if (curRotation == 1) {
    GoToInitialRotation();
  } else {
    GoToTargetRotation();
  }
}

}  // namespace sky
