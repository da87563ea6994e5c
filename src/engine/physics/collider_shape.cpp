// Bullet shapes for colliders: box, sphere and capsule, sized in place.
#include "engine/physics/collider_shape.h"

#include <algorithm>
#include <cmath>

namespace sky {
namespace {

float Extent(float v) { return std::max(std::abs(v), kMinColliderExtent); }

}  // namespace

std::unique_ptr<btConvexInternalShape> MakeShape(ColliderShape shape) {
  switch (shape) {
    case ColliderShape::Sphere:
      return std::make_unique<btSphereShape>(0.5f);
    case ColliderShape::Capsule:
      return std::make_unique<btCapsuleShape>(0.5f, 1.0f);
    case ColliderShape::Box:
      break;
  }
  return std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
}

void SizeShape(btConvexInternalShape& target, ColliderShape shape, const glm::vec3& size,
               const glm::vec3& worldScale) {
  const glm::vec3 s = glm::abs(worldScale);
  // Assigning a freshly made shape resets the margins the way the
  // constructors choose them, without a new allocation.
  switch (shape) {
    case ColliderShape::Box: {
      const glm::vec3 half = 0.5f * size * s;
      static_cast<btBoxShape&>(target) =
          btBoxShape(btVector3(Extent(half.x), Extent(half.y), Extent(half.z)));
      return;
    }
    case ColliderShape::Sphere: {
      const float largest = std::max({s.x, s.y, s.z});
      static_cast<btSphereShape&>(target) = btSphereShape(Extent(0.5f * size.x * largest));
      return;
    }
    case ColliderShape::Capsule: {
      const float radius = Extent(0.5f * size.x * std::max(s.x, s.z));
      const float height = std::abs(size.y * s.y);
      // Bullet's height is the straight part between the two caps.
      static_cast<btCapsuleShape&>(target) =
          btCapsuleShape(radius, std::max(height - 2.0f * radius, 0.0f));
      return;
    }
  }
}

btTransform ObjectWorldPose(const SceneObject& object) {
  const Transform& t = object.GetTransform();
  return btTransform(ToBt(glm::normalize(t.Rotation())), ToBt(t.Position()));
}

btTransform ColliderWorldPose(const Collider& collider) {
  const Transform& t = collider.GetTransform();
  return btTransform(ToBt(glm::normalize(t.Rotation())), ToBt(t.TransformPoint(collider.centre)));
}

}  // namespace sky
