// ParticleEmitter's frame: ageing and moving the live particles, the
// cycle's rate and bursts, and where a new particle starts and flies.
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/particles.h"
#include "platform/random.h"
#include "platform/same_bits.h"

namespace sky {
namespace {

// The parts of a cone that do not change from one particle to the next.
struct Cone {
  float cosMax = 1.0f;
  glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};  // from +z to the axis
};

Cone MakeCone(const glm::vec3& axis, float halfAngleDegrees) {
  Cone cone;
  cone.cosMax = std::cos(glm::radians(std::clamp(halfAngleDegrees, 0.0f, 180.0f)));
  const float length = glm::length(axis);
  const glm::vec3 z = length > 1e-6f ? axis / length : glm::vec3(0.0f, 1.0f, 0.0f);
  cone.turn = glm::rotation(glm::vec3(0.0f, 0.0f, 1.0f), z);
  return cone;
}

// A unit vector inside the cone, uniform over the cap of the sphere it
// cuts out.
glm::vec3 InCone(const Cone& cone) {
  Random& random = Rand();
  const float cosTheta = random.Range(cone.cosMax, 1.0f);
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = random.Range(0.0f, glm::two_pi<float>());
  const glm::vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
  return cone.turn * local;
}

// A point uniform inside the ball of this radius.
glm::vec3 InBall(float radius) {
  if (radius <= 0.0f) return glm::vec3(0.0f);
  static const Cone kAnyWay = MakeCone(glm::vec3(0.0f, 0.0f, 1.0f), 180.0f);
  const glm::vec3 direction = InCone(kAnyWay);
  return direction * radius * std::cbrt(Rand().Value());
}

}  // namespace

void ParticleEmitter::Simulate(float dt) {
  if (dt <= 0.0f) return;
  // Most emitters wait for their moment most of the time: nothing to age
  // and nothing to emit. Where an idle one stands matters to no one, as
  // Play takes the place afresh.
  if (!particles_.empty()) Age(dt);
  if (!emitting_) return;
  EmitCycle(dt);
  lastOrigin_ = GetTransform().Position();
}

void ParticleEmitter::Age(float dt) {
  const glm::vec3 pull = Pull();
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  if (steps_.size() >= kMotionSteps) CatchUp();
  steps_.push_back({pull * dt, keep, dt});
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    ++i;
  }
  if (particles_.empty()) steps_.clear();
  unshaded_ = true;
}

void ParticleEmitter::CatchUp() const {
  for (Particle& p : particles_) {
    for (size_t s = p.stepsTaken; s < steps_.size(); ++s) {
      const MotionStep& step = steps_[s];
      p.velocity = (p.velocity + step.pullDt) * step.keep;
      p.position += p.velocity * step.dt;
    }
    p.stepsTaken = 0;
  }
  steps_.clear();
}

void ParticleEmitter::EmitCycle(float dt) {
  const glm::vec3 now = GetTransform().Position();
  const float cycle = std::max(duration, 0.01f);
  float remaining = dt;
  // A frame longer than a few cycles gives each cycle's burst only once.
  for (int cycles = 0; emitting_ && remaining > 0.0f && cycles < 4;) {
    const float span = std::min(remaining, cycle - cycleTime_);
    rateCarry_ += rate * span;
    const int count = static_cast<int>(rateCarry_);
    rateCarry_ -= static_cast<float>(count);
    remaining -= span;
    EmitOver(count, span, remaining, dt, now);
    cycleTime_ += span;
    if (cycleTime_ < cycle) break;
    if (!looping) {
      emitting_ = false;
      break;
    }
    ++cycles;
    cycleTime_ = 0.0f;
    const float t = 1.0f - remaining / dt;
    for (int i = 0; i < burstCount; ++i) Spawn(glm::mix(lastOrigin_, now, t), remaining);
  }
}

void ParticleEmitter::EmitOver(int count, float span, float endAgo, float dt,
                               const glm::vec3& now) {
  for (int k = 0; k < count; ++k) {
    // Spread evenly over the stretch, each from where the emitter was then,
    // so a moving emitter leaves a line rather than clumps.
    const float ago =
        endAgo + span * (static_cast<float>(count - k) - 0.5f) / static_cast<float>(count);
    Spawn(glm::mix(lastOrigin_, now, 1.0f - ago / dt), ago);
  }
}

void ParticleEmitter::Spawn(const glm::vec3& origin, float ago) {
  const auto pool = static_cast<size_t>(std::max(1, maxParticles));
  if (particles_.size() >= pool || particles_.size() >= particles_.capacity()) return;
  Particle p;
  p.lifetime = Rand().Range(lifetime.x, lifetime.y);
  const float speed = Rand().Range(startSpeed.x, startSpeed.y);
  // The cone is worked out again only when its direction or angle changed.
  if (!cone_.made || !SameBits(cone_.halfAngle, coneAngle) || !SameBits(cone_.axis.x, direction.x) ||
      !SameBits(cone_.axis.y, direction.y) || !SameBits(cone_.axis.z, direction.z)) {
    const Cone made = MakeCone(direction, coneAngle);
    cone_ = {direction, coneAngle, made.cosMax, made.turn, true};
  }
  const glm::vec3 heading = InCone({cone_.cosMax, cone_.turn}) * speed;
  const glm::vec3 offset = InBall(radius);
  if (space == ParticleSpace::World) {
    const glm::mat3 toWorld(GetTransform().WorldMatrix());
    p.position = origin + toWorld * offset;
    p.velocity = GetTransform().Rotation() * heading;
  } else {
    p.position = offset;
    p.velocity = heading;
  }
  if (ago >= p.lifetime) return;
  // Born part-way through the frame: it has already flown a little.
  const glm::vec3 pull = Pull();
  p.position += p.velocity * ago + 0.5f * pull * ago * ago;
  p.velocity += pull * ago;
  p.age = ago;
  p.stepsTaken = static_cast<uint32_t>(steps_.size());
  particles_.push_back(p);
  unshaded_ = true;
}

glm::vec3 ParticleEmitter::Pull() const {
  // Local particles feel the world's pull in the object's own axes.
  if (space == ParticleSpace::World) return gravity;
  return glm::inverse(glm::mat3(GetTransform().WorldMatrix())) * gravity;
}

void ParticleEmitter::ShadeAll() const {
  for (Particle& p : particles_) Shade(p);
  unshaded_ = false;
}

void ParticleEmitter::Shade(Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  p.size = startSize + (endSize - startSize) * t;
  p.colour = glm::mix(startColour, endColour, t);
}

}  // namespace sky
