// Bullet shapes for colliders: making them, sizing them to the world scale,
// and where a collider sits in the world.
#pragma once

#include <memory>

#include "engine/physics/physics_state.h"

namespace sky {

// No dimension of a collider goes below this, so that an object scaled to
// nothing keeps a valid shape.
inline constexpr float kMinColliderExtent = 0.0001f;

std::unique_ptr<btConvexInternalShape> MakeShape(ColliderShape shape);

// Rebuilds the shape in place (no allocation) for this size and world
// scale, as physics.h describes for each kind.
void SizeShape(btConvexInternalShape& target, ColliderShape shape, const glm::vec3& size,
               const glm::vec3& worldScale);

// The world pose of a collider's centre: its object's rotation, at the
// centre offset carried through the object's transform.
btTransform ColliderWorldPose(const Collider& collider);

// The pose of an object's origin (a body's pose).
btTransform ObjectWorldPose(const SceneObject& object);

}  // namespace sky
