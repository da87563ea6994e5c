// Rotator: turns by EulerAngles times the frame or physics-step time.
#include "hud/rotator.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/time.h"

namespace sky {

SKY_COMPONENT(Rotator)

void Rotator::Describe(Schema<Rotator>& s) {
  s.Field("EulerAngles", &Rotator::EulerAngles);
  s.Field("fixedUpdate", &Rotator::fixedUpdate);
  s.Method("Invert", &Rotator::Invert);
}

void Rotator::Invert() { EulerAngles = -EulerAngles; }

void Rotator::OnFrame() {
  if (!fixedUpdate) Spin(clock::FrameDelta());
}

void Rotator::OnPhysicsStep() {
  if (fixedUpdate) Spin(kPhysicsStep);
}

void Rotator::Spin(float seconds) {
  // About the local axes: the turn applies after the current rotation.
  Transform& t = GetTransform();
  t.SetLocalRotation(t.LocalRotation() * glm::quat(glm::radians(EulerAngles * seconds)));
}

}  // namespace sky
