// Effects: particle emitters simulated on the CPU and trails of moving
// objects, with what the renderer reads of them.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

// Where particles live once emitted. World: they stay where they were
// emitted whatever the emitter does next (sparks, dust, a burst left at a
// landing). Local: they move with the emitter (a glow around a ball).
enum class ParticleSpace : int32_t { World = 0, Local = 1 };

// One live particle. `position` is in the emitter's space (see
// ParticleEmitter::SpaceToWorld); size and colour are this frame's.
struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;       // seconds since it was emitted
  float lifetime = 1.0f;  // seconds it lives
  float size = 0.0f;      // world units across, for a camera-facing quad
  Colour colour{1.0f};
  // The emitter's motion steps it has taken; the rest it takes when the
  // particles are read.
  uint32_t stepsTaken = 0;
};

// Emits particles from its object: a burst when a cycle starts and a
// steady rate while it lasts, each particle flying off inside a cone
// around `direction`, pulled by `gravity`, slowed by `drag`, growing or
// shrinking from startSize to endSize and fading from startColour to
// endColour over its life. Simulated after the animators in scaled time,
// from a pool of maxParticles (a steady frame allocates nothing), with
// the world's random generator (the same seed gives the same particles).
// Disabling the component or its object stops it and removes its
// particles.
class ParticleEmitter : public Component {
 public:
  // Particles emitted at once at the start of every cycle.
  int burstCount = 12;
  // Particles per second while a cycle lasts; 0 for bursts only.
  float rate = 0.0f;
  // Seconds of one cycle, above 0.
  float duration = 0.5f;
  // Cycles follow each other until Stop.
  bool looping = false;
  // Plays when the component becomes enabled (an effect group switched on).
  bool playWhenEnabled = false;
  // Seconds each particle lives, drawn from [x, y]; above 0.
  glm::vec2 lifetime{0.4f, 0.7f};
  // Units per second at emission, drawn from [x, y].
  glm::vec2 startSpeed{2.0f, 4.0f};
  // The cone's axis in the object's local axes, and its half angle in
  // degrees: 0 a straight jet, 90 a hemisphere, 180 every direction.
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
  float coneAngle = 35.0f;
  // Particles start anywhere inside a ball of this radius (local units)
  // around the object's origin; 0 emits from the point itself.
  float radius = 0.0f;
  // World acceleration in units per second squared.
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  // Fraction of speed lost per second, 0 for none.
  float drag = 0.0f;
  float startSize = 0.25f;
  float endSize = 0.05f;
  Colour startColour{1.0f, 1.0f, 1.0f, 1.0f};
  Colour endColour{1.0f, 1.0f, 1.0f, 0.0f};
  ParticleSpace space = ParticleSpace::World;
  // The pool: particles beyond it are not emitted. 1 to 10000.
  int maxParticles = 128;

  // Starts a cycle from its beginning, burst included, keeping the
  // particles already alive. A disabled emitter refuses with a warning.
  void Play();
  // Stops emitting; the live particles run their course.
  void Stop();
  // Stops emitting and removes every particle at once.
  void StopAndClear();
  // Removes every particle; emission goes on if it was on.
  void Clear();
  // Emits this many particles now, outside the cycle.
  void Emit(int count);
  // Moves the effect out of its parent to the scene's root, keeping its
  // world rotation, puts it at `worldPosition` and plays it: an effect
  // that must stay where something happened while its owner moves on.
  void PlayDetachedAt(const glm::vec3& worldPosition);

  // Emitting, or particles still alive.
  bool IsPlaying() const { return emitting_ || !particles_.empty(); }
  bool IsEmitting() const { return emitting_; }
  int ParticleCount() const { return static_cast<int>(particles_.size()); }

  // The live particles, in no particular order. Their size and colour
  // follow from their age and are worked out when they are read: a
  // headless frame never reads them.
  std::span<const Particle> Particles() const {
    if (!steps_.empty()) CatchUp();
    if (unshaded_) ShadeAll();
    return particles_;
  }
  // From the particles' space to the world: identity in world space, the
  // object's world matrix in local space.
  glm::mat4 SpaceToWorld() const;

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<ParticleEmitter>& s);

 private:
  friend class EffectsSystem;
  void Simulate(float dt);
  void Age(float dt);
  void EmitCycle(float dt);
  // Emits `count` particles spread over a stretch of the frame that ended
  // `endAgo` seconds ago and lasted `span` seconds.
  void EmitOver(int count, float span, float endAgo, float dt, const glm::vec3& now);
  // Emits one particle `ago` seconds in the past from `origin`, the
  // object's world position at that moment.
  void Spawn(const glm::vec3& origin, float ago);
  // Gravity in the particles' space.
  glm::vec3 Pull() const;
  void Shade(Particle& p) const;
  void ShadeAll() const;
  // Moves every particle through the steps it has not taken yet.
  void CatchUp() const;
  bool Reserve();
  void ReservePool();

  mutable std::vector<Particle> particles_;
  mutable bool unshaded_ = false;  // ages changed since the last shading
  // The frames' motion since the particles were last moved: a particle's
  // place and speed matter only to whoever reads them (a headless frame
  // never does), while its age decides when it dies and so must be kept
  // every frame. Replayed in order, each particle gets the same numbers
  // it would have got frame by frame, and most die before being moved.
  struct MotionStep {
    glm::vec3 pullDt;  // the pull times the frame's time
    float keep;        // the share of speed the drag leaves
    float dt;
  };
  static constexpr size_t kMotionSteps = 64;
  mutable std::vector<MotionStep> steps_;
  // The emission cone as last worked out, for the direction and angle it
  // was worked out for.
  struct ConeCache {
    glm::vec3 axis{0.0f};
    float halfAngle = 0.0f;
    float cosMax = 1.0f;
    glm::quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    bool made = false;
  };
  ConeCache cone_;
  bool emitting_ = false;
  float cycleTime_ = 0.0f;      // seconds into the current cycle
  float rateCarry_ = 0.0f;      // the part of a particle owed by the rate
  glm::vec3 lastOrigin_{0.0f};  // the emitter's world position last frame
};

// One recorded point of a trail, oldest first in MotionTrail::Points().
struct TrailPoint {
  glm::vec3 position{0.0f};  // world space
  float age = 0.0f;          // seconds since it was recorded
  float width = 0.0f;        // world units, this frame
  Colour colour{1.0f};
};

// Records where its object has been over the last `lifetime` seconds, for
// a ribbon the renderer draws through the points: a new point each time
// the object has moved minDistance from the last one, the newest point
// always at the object while emitting. Width and colour run from the
// start values at a new point to the end values at one about to expire.
// Scaled time; disabling the component or its object clears it.
class MotionTrail : public Component {
 public:
  MotionTrail();

  // Seconds a point lasts; above 0.
  float lifetime = 0.35f;
  float startWidth = 0.3f;
  float endWidth = 0.0f;
  Colour startColour{1.0f, 1.0f, 1.0f, 0.8f};
  Colour endColour{1.0f, 1.0f, 1.0f, 0.0f};
  // World units the object must move before a new point is recorded.
  float minDistance = 0.1f;
  // The most points kept (the oldest go first); 2 to 1000.
  int maxPoints = 64;
  // Recording; when off, the points already recorded fade out.
  bool emitting = true;

  void SetEmitting(bool value) { emitting = value; }
  // Drops every point (after a jump that should leave no streak).
  void Clear();

  // Width and colour are worked out when the points are read.
  std::span<const TrailPoint> Points() const {
    if (unshaded_) ShadeAll();
    return points_;
  }

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<MotionTrail>& s);

 private:
  friend class EffectsSystem;
  void Record(float dt);
  void Shade(TrailPoint& point) const;
  void ShadeAll() const;
  size_t Capacity() const;

  mutable std::vector<TrailPoint> points_;
  mutable bool unshaded_ = false;  // ages changed since the last shading
  bool headLive_ = false;          // the last point follows the object
};

}  // namespace sky

SKY_ENUM(sky::ParticleSpace, false, {{"World", 0}, {"Local", 1}})
