// The effects facility inside the frame: the enabled particle emitters and
// trails, simulated after the animators, and the lists the renderer draws.
#pragma once

#include <vector>

#include "platform/particles.h"
#include "platform/world.h"

namespace sky {

class EffectsSystem : public WorldSystem {
 public:
  EffectsSystem();

  // Simulates every enabled emitter and trail in scaled time.
  void LateFrame() override;
  // After the animators, so effects hung on bones follow this frame's pose.
  int Order() const override { return 30; }

  void Add(ParticleEmitter* emitter);
  void Remove(ParticleEmitter* emitter);
  void Add(MotionTrail* trail);
  void Remove(MotionTrail* trail);

  // In the order they were enabled. Draw each emitter's Particles()
  // through its SpaceToWorld(), and each trail's Points() as a ribbon.
  const std::vector<ParticleEmitter*>& Emitters() const { return emitters_; }
  const std::vector<MotionTrail*>& Trails() const { return trails_; }

  // The current world's system, or nullptr when no effect was enabled.
  static EffectsSystem* Find();
  // The current world's system, created on first use.
  static EffectsSystem& Get();

 private:
  std::vector<ParticleEmitter*> emitters_;
  std::vector<MotionTrail*> trails_;
};

}  // namespace sky
