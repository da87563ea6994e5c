// Exact ray tests against the three collider shapes. Bullet's own convex
// ray tests are iterative: they report a hit at the ray's start for
// anything within a few thousandths of it and miss round shapes by as
// much, which is too coarse for placing a character on the ground.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <optional>

namespace sky {

struct ShapeHit {
  float distance;    // along the ray, from its origin
  btVector3 normal;  // unit length, in world space
};

// Where the ray from `origin` along the unit `direction` first enters the
// box, sphere or capsule `shape` placed at `pose`, within `maxDistance`.
// A ray that starts inside the shape does not hit it; one that starts on
// its surface and goes in hits at distance 0. Other shape kinds are never
// hit.
std::optional<ShapeHit> RayHitsShape(const btCollisionShape& shape, const btTransform& pose,
                                     const btVector3& origin, const btVector3& direction,
                                     float maxDistance);

}  // namespace sky
