// Collider: its description for content, and joining the physics world.
#include "engine/physics/physics_world.h"

namespace sky {

// Describes a collider to content, checks its size by shape, and enters or leaves the physics
// world as the component is enabled or disabled.
SKY_COMPONENT(Collider)

void Collider::Describe(Schema<Collider>& s) {
  s.Field("shape", &Collider::shape);
  s.Field("centre", &Collider::centre);
  s.Field("size", &Collider::size);
  s.Field("isTrigger", &Collider::isTrigger);
  s.Validate([](const Collider& c, const auto& report) {
    const glm::vec3& z = c.size;
    switch (c.shape) {
      case ColliderShape::Box:
        // The comparison is negated so that NaN is reported as well as zero and negative extents.
        if (!(z.x > 0.0f && z.y > 0.0f && z.z > 0.0f))
          report("size", "expected three extents greater than 0 for a box");
        break;
      case ColliderShape::Sphere:
        if (!(z.x > 0.0f)) report("size", "expected a diameter (x) greater than 0 for a sphere");
        break;
      case ColliderShape::Capsule:
        if (!(z.x > 0.0f && z.y > 0.0f))
          report("size", "expected a diameter (x) and a height (y) greater than 0 for a capsule");
        break;
    }
  });
}

Collider::Collider() = default;
Collider::~Collider() = default;

Body* Collider::AttachedBody() const {
  // Null for a collider that has no state yet or that belongs to no body, so callers have to test
  // the result.
  return state_ && state_->body ? state_->body->owner : nullptr;
}

void Collider::OnEnabled() { PhysicsWorld::Get().AddCollider(*this); }

void Collider::OnDisabled() {
  if (PhysicsWorld* world = PhysicsWorld::Find()) world->RemoveCollider(*this);
}

}  // namespace sky
