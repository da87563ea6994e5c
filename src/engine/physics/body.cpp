// Body: its description for content, velocities, pushes and the motion kind.
#include <algorithm>

#include "engine/physics/physics_world.h"

namespace sky {

// Passes velocities and pushes on to the Bullet rigid body while the component is simulated, and
// stores velocities itself otherwise. OnEnabled and OnDisabled hand the body to and from the
// physics world, which carries the stored velocities across. Calls that change the motion sync
// first, so that pending field and transform edits count, and then wake the rigid body, since
// Bullet does not move a sleeping one.
SKY_COMPONENT(Body)

void Body::Describe(Schema<Body>& s) {
  s.Field("mass", &Body::mass).Positive();
  s.Field("isKinematic", &Body::isKinematic);
  s.Field("linearDamping", &Body::linearDamping).Range(0.0f, 1.0f);
  s.Field("angularDamping", &Body::angularDamping).Range(0.0f, 1.0f);
  s.Method("SetKinematic", &Body::SetKinematic);
}

Body::Body() = default;
Body::~Body() = default;

// The state can outlive a registration, so its presence alone is not enough: the slot is negative
// while unregistered.
bool Body::IsSimulated() const { return state_ && state_->slot >= 0 && state_->inWorld; }

glm::vec3 Body::Velocity() const {
  return IsSimulated() ? ToGlm(state_->rigid.getLinearVelocity()) : velocity_;
}

glm::vec3 Body::AngularVelocity() const {
  return IsSimulated() ? ToGlm(state_->rigid.getAngularVelocity()) : angularVelocity_;
}

void Body::SetVelocity(const glm::vec3& velocity) {
  // Stored even outside the world, as AddBody starts the rigid body with this value.
  velocity_ = velocity;
  if (!IsSimulated()) return;
  PhysicsWorld::Get().SyncBody(*this);
  state_->rigid.setLinearVelocity(ToBt(velocity));
  state_->rigid.activate(true);
}

void Body::SetAngularVelocity(const glm::vec3& velocity) {
  angularVelocity_ = velocity;
  if (!IsSimulated()) return;
  PhysicsWorld::Get().SyncBody(*this);
  state_->rigid.setAngularVelocity(ToBt(velocity));
  state_->rigid.activate(true);
}

void Body::SetKinematic(bool kinematic) {
  isKinematic = kinematic;
  if (IsSimulated()) PhysicsWorld::Get().SyncBody(*this);
}

void Body::AddForce(const glm::vec3& force) {
  if (!IsSimulated()) return;
  PhysicsWorld::Get().SyncBody(*this);
  // Tested after the sync, so a body just switched to kinematic has changed over even though the
  // push is dropped.
  if (isKinematic) return;
  state_->rigid.applyCentralForce(ToBt(force));
  state_->rigid.activate(true);
}

void Body::AddImpulse(const glm::vec3& impulse) {
  if (!IsSimulated()) return;
  PhysicsWorld::Get().SyncBody(*this);
  if (isKinematic) return;
  state_->rigid.applyCentralImpulse(ToBt(impulse));
  state_->rigid.activate(true);
}

void Body::AddExplosionImpulse(float force, const glm::vec3& centre, float radius,
                               float upwardsModifier) {
  if (!IsSimulated()) return;
  PhysicsWorld::Get().SyncBody(*this);
  if (isKinematic) return;
  btVector3 low, high;
  state_->rigid.getAabb(low, high);
  // Distance counts from the nearest point of the bounding box, so a blast inside the box has
  // distance 0 and full force. With radius 4 and the box 1 away, the share is 1 - 1/4 = 0.75.
  const glm::vec3 nearest = glm::clamp(centre, ToGlm(low), ToGlm(high));
  float share = 1.0f;
  if (radius > 0.0f) {
    const float distance = glm::length(nearest - centre);
    if (distance >= radius) return;
    share = 1.0f - distance / radius;
  }
  // Lowering the point pushed from tilts the push upwards; the falloff above still uses the real
  // centre.
  const glm::vec3 from = centre - glm::vec3(0.0f, upwardsModifier, 0.0f);
  glm::vec3 direction = ToGlm(state_->rigid.getWorldTransform().getOrigin()) - from;
  const float length = glm::length(direction);
  direction = length > 1e-6f ? direction / length : glm::vec3(0.0f, 1.0f, 0.0f);
  state_->rigid.applyCentralImpulse(ToBt(direction * (force * share)));
  state_->rigid.activate(true);
}

void Body::OnEnabled() { PhysicsWorld::Get().AddBody(*this); }

void Body::OnDisabled() {
  if (PhysicsWorld* world = PhysicsWorld::Find()) world->RemoveBody(*this);
}

}  // namespace sky
