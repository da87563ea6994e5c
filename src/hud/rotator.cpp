// Rotator: turns by EulerAngles times the frame or physics-step time.
#include "hud/rotator.h"

#include <glm/gtc/quaternion.hpp>

#include <bit>
#include <cstdint>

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
  const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
  if (!same(turnSeconds_, seconds) || !same(turnAngles_.x, EulerAngles.x) ||
      !same(turnAngles_.y, EulerAngles.y) || !same(turnAngles_.z, EulerAngles.z)) {
    turnAngles_ = EulerAngles;
    turnSeconds_ = seconds;
    turn_ = glm::quat(glm::radians(EulerAngles * seconds));
  }
  t.SetLocalRotation(t.LocalRotation() * turn_);
}

}  // namespace sky
