// Rotator: turns by EulerAngles times the frame or physics-step time.
#include "hud/rotator.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/same_bits.h"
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
  // Bit for bit: the same numbers give the same turn.
  if (!SameBits(turnSeconds_, seconds) || !SameBits(turnAngles_.x, EulerAngles.x) ||
      !SameBits(turnAngles_.y, EulerAngles.y) || !SameBits(turnAngles_.z, EulerAngles.z)) {
    turnAngles_ = EulerAngles;
    turnSeconds_ = seconds;
    turn_ = glm::quat(glm::radians(EulerAngles * seconds));
  }
  t.SetLocalRotation(t.LocalRotation() * turn_);
}

}  // namespace sky
