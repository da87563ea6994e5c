// A plain Bullet world with nothing of ours around it: the baseline the
// benchmarks hold the physics facility against, stepping the same shapes.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>

#include "platform/physics.h"

namespace sky {

// One shape for the bare world, described as a Collider describes it.
struct BareShape {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 size{1.0f};
  glm::vec3 scale{1.0f};
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Above 0: a simulated body; 0: a static solid.
  float mass = 0.0f;
  // A static shape without contact response: the bare way to mark a
  // trigger volume (it reports nothing).
  bool sensor = false;
};

class BarePhysicsWorld {
 public:
  BarePhysicsWorld();
  ~BarePhysicsWorld();
  BarePhysicsWorld(const BarePhysicsWorld&) = delete;
  BarePhysicsWorld& operator=(const BarePhysicsWorld&) = delete;

  void Add(const BareShape& shape);
  // Adds a copy of every enabled collider of the current world's scenes,
  // where it is now. A body's colliders become one body each, with the
  // body's mass.
  void MirrorScenes();

  // One step of kPhysicsStep, as the facility steps.
  void Step();
  int ObjectCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sky
