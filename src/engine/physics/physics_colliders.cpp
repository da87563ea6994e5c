// The physics world's colliders: registration, their role (static,
// trigger or part of a body) and following their objects.
#include <bit>

#include "engine/physics/collider_shape.h"
#include "engine/physics/physics_memory.h"
#include "engine/physics/physics_world.h"

namespace sky {

void PhysicsWorld::AddCollider(Collider& c) {
  if (!c.state_) c.state_ = std::make_unique<ColliderState>(c);
  ColliderState& s = *c.state_;
  if (s.slot >= 0) return;
  ++shapeEpoch_;
  if (s.serial == 0) s.serial = nextColliderSerial_++;
  s.slot = static_cast<int>(colliders_.size());
  colliders_.push_back(&s);
  // Two tree nodes a collider, ready for when it starts or stops moving,
  // and room in the stack each broadphase tree's pair search grows (by
  // doubling, from 128) as the trees fill.
  physics_memory::ReserveSpare(2 * colliders_.size() + 16);
  const int pairStack = 128 << std::bit_width((4 * colliders_.size() + 127) / 128 - 1);
  for (btDbvt& tree : broadphase_.m_sets)
    if (tree.m_stkStack.capacity() < pairStack) tree.m_stkStack.reserve(pairStack);
  s.object.setUserPointer(&s);
  c.Object().GetTransform().Watch();
  // Everything but the shape kind is rebuilt from the current fields.
  s.built.version = ~uint64_t{0};
  s.built.size = glm::vec3(-1.0f);
  s.built.layer = -1;
  s.built.isTrigger = c.isTrigger;
  s.role = ColliderRole::Static;
  s.inWorld = false;
  SetRole(s, RoleFor(c));
  SyncCollider(s);
}

void PhysicsWorld::RemoveCollider(Collider& c) {
  if (!c.state_ || c.state_->slot < 0) return;
  ColliderState& s = *c.state_;
  ++shapeEpoch_;
  SetRole(s, ColliderRole::Static);
  if (s.inWorld) LeaveBroadphase(s);
  ColliderState* last = colliders_.back();
  colliders_[static_cast<size_t>(s.slot)] = last;
  last->slot = s.slot;
  colliders_.pop_back();
  s.slot = -1;
  // Last: the Exit handlers may enable this collider again.
  contacts_.Forget(c);
}

ColliderRole PhysicsWorld::RoleFor(const Collider& c) const {
  if (c.isTrigger) return ColliderRole::Trigger;
  return Simulated(c.Object().Get<Body>()) ? ColliderRole::Part : ColliderRole::Static;
}

void PhysicsWorld::SetRole(ColliderState& s, ColliderRole role) {
  if (s.role == role) return;
  ++shapeEpoch_;
  if (s.role == ColliderRole::Static && s.inWorld) LeaveBroadphase(s);
  if (s.role == ColliderRole::Part) DetachPart(*s.body, s);
  s.role = role;
  // A trigger's neighbours are remembered in a list sized here, at load.
  if (role == ColliderRole::Trigger && s.memo.capacity() < 8) {
    s.memo.reserve(8);
    s.stillNeighbours.reserve(8);
    s.quietFound.reserve(8);
  }
  if (role == ColliderRole::Part) AttachPart(*Simulated(s.owner->Object().Get<Body>()), s);
  // A static collider joins the world in its next sync, with its shape.
}

void PhysicsWorld::SyncCollider(ColliderState& s) {
  Collider& c = *s.owner;
  const Transform& t = c.Object().GetTransform();
  ColliderBuild& built = s.built;
  if (s.UpToDate()) return;
  const uint64_t version = t.SettledVersion();
  if (c.isTrigger != built.isTrigger) {
    built.isTrigger = c.isTrigger;
    SetRole(s, RoleFor(c));
  }
  const bool moved = version != built.version || c.centre != built.centre;
  const glm::vec3 scale = version != built.version ? t.WorldScale() : built.scale;
  const bool newKind = !s.shape || c.shape != built.shape;
  const bool resized = newKind || c.size != built.size || scale != built.scale;
  if (newKind) ReplaceShape(s);
  if (resized || c.centre != built.centre || scale != built.scale) ++shapeEpoch_;
  if (resized) SizeShape(*s.shape, c.shape, c.size, scale);
  // Even when equal as numbers: the quick check compares the bits.
  built.size = c.size;
  const bool centreMoved = c.centre != built.centre || scale != built.scale;
  built.version = version;
  built.centre = c.centre;
  built.scale = scale;
  const bool relayered = c.Object().layer != built.layer;
  built.layer = c.Object().layer;
  if (s.role == ColliderRole::Part) {
    // The body follows the object and its layer; only its shape changes.
    if (resized || centreMoved) s.body->shapeDirty = true;
    return;
  }
  SyncStandalone(s, resized, moved, relayered);
}

void PhysicsWorld::LeaveBroadphase(ColliderState& s) {
  ++stillEpoch_;
  dynamics_.removeCollisionObject(&s.object);
  s.inWorld = false;
}

void PhysicsWorld::ReplaceShape(ColliderState& s) {
  // Nothing may hold the old shape while it is replaced.
  if (s.inWorld) LeaveBroadphase(s);
  if (s.role == ColliderRole::Part && s.body->inWorld) {
    dynamics_.removeRigidBody(&s.body->rigid);
    s.body->inWorld = false;
  }
  ++shapeEpoch_;
  s.shape = MakeShape(s.owner->shape);
  s.object.setCollisionShape(s.shape.get());
  s.built.shape = s.owner->shape;
}

void PhysicsWorld::SyncStandalone(ColliderState& s, bool resized, bool moved, bool relayered) {
  // A collider that was part of a body has not been placed on its own.
  if (moved || !s.inWorld) {
    s.object.setWorldTransform(ColliderWorldPose(*s.owner));
    ++s.placements;
  }
  s.object.setUserIndex(s.built.layer);
  if (s.role != ColliderRole::Static) return;  // triggers stay out of the world
  // Pairs were filtered by the old layer: enter again under the new one.
  if (s.inWorld && relayered) LeaveBroadphase(s);
  if (!s.inWorld) {
    ++stillEpoch_;
    dynamics_.addCollisionObject(&s.object);
    // Asleep, as the physics library keeps its own static bodies: the step
    // then neither refreshes its bounds nor tests it against other static
    // colliders, which nothing could push anyway. Casts and the trigger
    // pass see it all the same.
    s.object.forceActivationState(ISLAND_SLEEPING);
    s.inWorld = true;
  } else if (resized || moved) {
    // One that moves (the character, a moving hazard) stays awake from
    // then on: the broadphase keeps a box refreshed every step among the
    // moving ones, where one that stops for two steps is moved to the
    // still ones and back at its next move, allocating tree nodes.
    if (s.object.getActivationState() == ISLAND_SLEEPING) {
      ++stillEpoch_;
      s.object.forceActivationState(ACTIVE_TAG);
    }
    dynamics_.updateSingleAabb(&s.object);
  }
}

}  // namespace sky
