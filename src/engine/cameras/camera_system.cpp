// The camera facility's frame work and the shake impulses.
#include "engine/cameras/camera_system.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "engine/component_list.h"
#include "engine/render/step_interpolation.h"

namespace sky {

namespace {

// A phase in [0, 2 pi) from a counter, so shakes differ from each other
// without drawing from the world's random generator: shaking the camera
// must not change what the game draws next.
float HashedPhase(uint32_t n) {
  n ^= n >> 16;
  n *= 0x7feb352dU;
  n ^= n >> 15;
  n *= 0x846ca68bU;
  n ^= n >> 16;
  return static_cast<float>(n & 0xffffU) / 65536.0f * glm::two_pi<float>();
}

}  // namespace

CameraSystem* CameraSystem::Find() { return World::FindCurrentSystem<CameraSystem>(); }

CameraSystem& CameraSystem::Get() { return World::Current().GetSystem<CameraSystem>(); }

void CameraSystem::Add(VirtualCamera* view) { AddOnce(views_, view); }
void CameraSystem::Remove(VirtualCamera* view) { std::erase(views_, view); }
void CameraSystem::Add(CameraBrain* brain) { AddOnce(brains_, brain); }
void CameraSystem::Remove(CameraBrain* brain) { std::erase(brains_, brain); }

void CameraSystem::LateFrame() {
  const Clock& clock = World::Current().GetClock();
  const float dt = clock.frameDelta;
  if (anyImpulse_) {
    anyImpulse_ = false;
    for (Impulse& i : impulses_) {
      if (!i.alive) continue;
      i.age += dt;
      if (i.age >= i.duration) i.alive = false;
      anyImpulse_ = anyImpulse_ || i.alive;
    }
  }
  stepBlend_ = StepBlend(clock);
  // Placing views and showing them runs no game code, so the lists cannot
  // change while they are walked.
  for (VirtualCamera* view : views_) view->UpdatePose(dt, *this);
  for (CameraBrain* brain : brains_) brain->UpdateView(dt, *this);
}

glm::vec3 CameraSystem::DrawnPosition(const SceneObject& object) const {
  return glm::vec3(DrawnWorldMatrix(object, stepBlend_)[3]);
}

void CameraSystem::AddImpulse(float strength, float duration, float frequency) {
  if (!(duration > 0.0f) || !(frequency > 0.0f) || !std::isfinite(strength) || strength == 0.0f) return;
  Impulse* slot = &impulses_[0];
  for (Impulse& i : impulses_) {
    if (!i.alive) {
      slot = &i;
      break;
    }
    if (i.age > slot->age) slot = &i;
  }
  *slot = Impulse{};
  slot->strength = strength;
  slot->duration = duration;
  slot->frequency = frequency;
  for (float& p : slot->phase) p = HashedPhase(++impulseSeed_);
  slot->alive = true;
  anyImpulse_ = true;
}

glm::vec2 CameraSystem::Shake() const {
  glm::vec2 sum(0.0f);
  if (!anyImpulse_) return sum;
  for (const Impulse& i : impulses_) {
    if (!i.alive) continue;
    // Strong at the start, fading to nothing at the end.
    const float left = 1.0f - i.age / i.duration;
    const float envelope = left * left;
    const float w = glm::two_pi<float>() * i.frequency * i.age;
    // Two unrelated wobbles per axis, so the motion does not read as a
    // circle or a line.
    const float x = 0.7f * std::sin(w + i.phase[0]) + 0.3f * std::sin(1.73f * w + i.phase[1]);
    const float y = 0.7f * std::sin(1.19f * w + i.phase[2]) + 0.3f * std::sin(2.31f * w + i.phase[3]);
    sum += glm::vec2(x, y) * (i.strength * envelope);
  }
  return sum;
}

glm::vec2 CurrentShake() {
  const CameraSystem* system = CameraSystem::Find();
  return system ? system->Shake() : glm::vec2(0.0f);
}

}  // namespace sky
