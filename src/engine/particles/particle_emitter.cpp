// ParticleEmitter: its description for the content and the operations the
// game calls (play, stop, clear, emit, play detached).
#include <algorithm>

#include "engine/particles/effects_system.h"
#include "platform/log.h"

namespace sky {

namespace {

// Describes the emitter's settings to the content system and runs the calls that start, stop and
// feed it. Enabling sizes the pool and registers the emitter with the effects system, which
// simulates it each frame; disabling undoes the registration and drops its particles. Play and
// Emit both pass through Reserve, so a disabled emitter warns and spawns nothing.
constexpr int kMaxPool = 10000;

// An empty result means the value passes. Equal ends are allowed, so [2, 2] gives a fixed value.
std::string CheckRange(const void* value) {
  const auto& v = *static_cast<const glm::vec2*>(value);
  return v.x <= v.y ? "" : "expected [least, most] with least no more than most";
}

}  // namespace

void ParticleEmitter::Describe(Schema<ParticleEmitter>& s) {
  s.Field("burstCount", &ParticleEmitter::burstCount).NonNegative();
  s.Field("rate", &ParticleEmitter::rate).NonNegative();
  s.Field("duration", &ParticleEmitter::duration).Positive();
  s.Field("looping", &ParticleEmitter::looping);
  s.Field("playWhenEnabled", &ParticleEmitter::playWhenEnabled);
  // Together the checks make both ends positive: the least is above 0 and the most is no smaller.
  s.Field("lifetime", &ParticleEmitter::lifetime)
      .Check(&CheckRange)
      .Check([](const void* v) -> std::string {
        return static_cast<const glm::vec2*>(v)->x > 0.0f ? ""
                                                          : "expected lifetimes greater than 0";
      });
  s.Field("startSpeed", &ParticleEmitter::startSpeed).Check(&CheckRange);
  s.Field("direction", &ParticleEmitter::direction);
  s.Field("coneAngle", &ParticleEmitter::coneAngle).Range(0.0f, 180.0f);
  s.Field("radius", &ParticleEmitter::radius).NonNegative();
  s.Field("gravity", &ParticleEmitter::gravity);
  s.Field("drag", &ParticleEmitter::drag).NonNegative();
  s.Field("startSize", &ParticleEmitter::startSize).NonNegative();
  s.Field("endSize", &ParticleEmitter::endSize).NonNegative();
  s.Field("startColour", &ParticleEmitter::startColour);
  s.Field("endColour", &ParticleEmitter::endColour);
  s.Field("space", &ParticleEmitter::space);
  s.Field("maxParticles", &ParticleEmitter::maxParticles).Range(1.0f, static_cast<float>(kMaxPool));
  s.Method("Play", &ParticleEmitter::Play);
  s.Method("Stop", &ParticleEmitter::Stop);
  s.Method("StopAndClear", &ParticleEmitter::StopAndClear);
  s.Method("Clear", &ParticleEmitter::Clear);
  s.Method("Emit", &ParticleEmitter::Emit);
}

SKY_COMPONENT(ParticleEmitter)

bool ParticleEmitter::Reserve() {
  if (!IsActiveAndEnabled()) {
    log::Warning("ParticleEmitter on \"{}\" is disabled and cannot emit", Object().name);
    return false;
  }
  ReservePool();
  return true;
}

void ParticleEmitter::ReservePool() {
  // The whole pool at once: later frames only reuse it.
  const auto pool = static_cast<size_t>(std::clamp(maxParticles, 1, kMaxPool));
  // Reserves only to grow; a lowered maxParticles keeps the storage already held.
  if (particles_.capacity() < pool) particles_.reserve(pool);
  steps_.reserve(kMotionSteps);
}

// Restarts the cycle without clearing: particles still alive from an earlier run stay beside the
// new burst.
void ParticleEmitter::Play() {
  if (!Reserve()) return;
  emitting_ = true;
  cycleTime_ = 0.0f;
  rateCarry_ = 0.0f;
  lastOrigin_ = GetTransform().Position();
  for (int i = 0; i < burstCount; ++i) Spawn(lastOrigin_, 0.0f);
}

// Ends emission only; living particles remain, unlike with StopAndClear.
void ParticleEmitter::Stop() { emitting_ = false; }

void ParticleEmitter::StopAndClear() {
  emitting_ = false;
  Clear();
}

void ParticleEmitter::Clear() {
  particles_.clear();
  steps_.clear();
}

// Leaves emitting_ and the cycle alone, so it works on a stopped emitter and does not start it. A
// count of 0 or less spawns nothing.
void ParticleEmitter::Emit(int count) {
  if (!Reserve()) return;
  const glm::vec3 origin = GetTransform().Position();
  for (int i = 0; i < count; ++i) Spawn(origin, 0.0f);
}

void ParticleEmitter::PlayDetachedAt(const glm::vec3& worldPosition) {
  // Detached before it is moved, so that what later happens to the old parent no longer carries
  // the effect along.
  Object().SetParent(nullptr, true);
  GetTransform().SetPosition(worldPosition);
  Play();
}

glm::mat4 ParticleEmitter::SpaceToWorld() const {
  // Local particles move with the object through its matrix; otherwise positions are already in
  // world space and need no change.
  return space == ParticleSpace::Local ? GetTransform().WorldMatrix() : glm::mat4(1.0f);
}

void ParticleEmitter::OnEnabled() {
  // Sized while the level loads, not at the first burst in play.
  ReservePool();
  // Registered before Play, so a burst started here belongs to an emitter the system already
  // knows.
  EffectsSystem::Get().Add(this);
  lastOrigin_ = GetTransform().Position();
  if (playWhenEnabled) Play();
}

void ParticleEmitter::OnDisabled() {
  StopAndClear();
  // Find rather than Get: switching off must not create a system just to leave it.
  if (EffectsSystem* effects = EffectsSystem::Find()) effects->Remove(this);
}

}  // namespace sky
