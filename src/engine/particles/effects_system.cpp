// The lists of enabled effects of the current world, and their simulation.
#include "engine/particles/effects_system.h"

#include <algorithm>

#include "engine/component_list.h"

namespace sky {

// Room for every effect of a level, so that one first enabled mid-round
// does not grow a list.
EffectsSystem::EffectsSystem() {
  emitters_.reserve(64);
  trails_.reserve(16);
}

void EffectsSystem::Add(ParticleEmitter* emitter) { AddOnce(emitters_, emitter); }
void EffectsSystem::Remove(ParticleEmitter* emitter) { std::erase(emitters_, emitter); }
void EffectsSystem::Add(MotionTrail* trail) { AddOnce(trails_, trail); }
void EffectsSystem::Remove(MotionTrail* trail) { std::erase(trails_, trail); }

EffectsSystem* EffectsSystem::Find() { return World::FindCurrentSystem<EffectsSystem>(); }

EffectsSystem& EffectsSystem::Get() { return World::Current().GetSystem<EffectsSystem>(); }

void EffectsSystem::LateFrame() {
  const float dt = World::Current().GetClock().frameDelta;
  // Simulation calls no game code, so the lists cannot change under it.
  for (ParticleEmitter* emitter : emitters_) emitter->Simulate(dt);
  for (MotionTrail* trail : trails_) trail->Record(dt);
}

}  // namespace sky
