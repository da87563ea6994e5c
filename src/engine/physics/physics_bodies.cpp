// The physics world's bodies: registration, their shape from the
// colliders on their object, mass and motion kind, and teleports.
#include <algorithm>

#include "engine/physics/collider_shape.h"
#include "engine/physics/physics_world.h"

namespace sky {

// Keeps a Bullet rigid body in step with each registered Body and the colliders attached to it.
// AddBody registers the body and ends in SyncBodyState, which compares the component with the
// values last applied, held in built, and touches only what differs. Changes of shape, mass,
// motion kind or layer go through Reinsert, which takes the rigid body out of the world,
// reconfigures it and puts it back. RemoveBody saves the velocities and releases the colliders.
BodyState::BodyState(Body& b)
    : owner(&b), rigid(btRigidBody::btRigidBodyConstructionInfo(1.0f, nullptr, &empty)) {}

void PhysicsWorld::AddBody(Body& b) {
  if (!b.state_) b.state_ = std::make_unique<BodyState>(b);
  BodyState& s = *b.state_;
  if (s.slot >= 0) return;
  ++shapeEpoch_;
  s.slot = static_cast<int>(bodies_.size());
  bodies_.push_back(&s);
  s.serial = nextSerial_++;
  s.rigid.setUserPointer(&s);
  s.built = BodyBuild{};
  s.shapeDirty = true;
  const btTransform pose = ObjectWorldPose(b.Object());
  s.rigid.setWorldTransform(pose);
  // Bullet derives a kinematic body's velocity from the gap between these two poses, so a stale
  // one would look like a sudden rush.
  s.rigid.setInterpolationWorldTransform(pose);
  s.rigid.setLinearVelocity(ToBt(b.velocity_));
  s.rigid.setAngularVelocity(ToBt(b.angularVelocity_));
  s.rigid.setInterpolationLinearVelocity(ToBt(b.velocity_));
  s.rigid.setInterpolationAngularVelocity(ToBt(b.angularVelocity_));
  s.rigid.clearForces();
  b.latestPose_ = {ToGlm(pose.getOrigin()), ToGlm(pose.getRotation())};
  b.previousPose_ = b.latestPose_;
  // Records the pose just applied, so that SyncBodyState below does not take it for a teleport.
  s.built.version = b.GetTransform().SettledVersion();
  // The solid colliders already on the object become its shape.
  for (const auto& component : b.Object().Components()) {
    auto* c = detail::AsKind<Collider>(component.get());
    if (c && c->state_ && c->state_->slot >= 0) SetRole(*c->state_, RoleFor(*c));
  }
  SyncBodyState(s);
}

void PhysicsWorld::RemoveBody(Body& b) {
  if (!b.state_ || b.state_->slot < 0) return;
  BodyState& s = *b.state_;
  ++shapeEpoch_;
  DisconnectJointsOf(s);
  // Read back so that enabling the body again resumes with the same motion.
  b.velocity_ = ToGlm(s.rigid.getLinearVelocity());
  b.angularVelocity_ = ToGlm(s.rigid.getAngularVelocity());
  if (s.inWorld) dynamics_.removeRigidBody(&s.rigid);
  s.inWorld = false;
  // The last body fills the gap: removing slot 1 of four moves slot 3 there. The slot becomes -1
  // only afterwards, which also covers removing the last body itself.
  BodyState* last = bodies_.back();
  bodies_[static_cast<size_t>(s.slot)] = last;
  last->slot = s.slot;
  bodies_.pop_back();
  s.slot = -1;
  // Its colliders stand alone again, in the world at once.
  while (!s.parts.empty()) {
    ColliderState& part = *s.parts.back();
    s.parts.pop_back();
    part.body = nullptr;
    part.role = ColliderRole::Static;
    SyncCollider(part);
  }
  // The state lives on, so it must not keep pointers to collider shapes that may be freed; the
  // compound's children go for the same reason.
  s.rigid.setCollisionShape(&s.empty);
  if (s.compound)
    while (s.compound->getNumChildShapes() > 0)
      s.compound->removeChildShapeByIndex(s.compound->getNumChildShapes() - 1);
}

void PhysicsWorld::SyncBody(Body& b) {
  if (b.state_ && b.state_->slot >= 0) {
    // Colliders go first, so that a shape they mark dirty is rebuilt in the same call.
    for (ColliderState* part : b.state_->parts) SyncCollider(*part);
    SyncBodyState(*b.state_);
  }
}

void PhysicsWorld::AttachPart(BodyState& b, ColliderState& c) {
  b.parts.push_back(&c);
  c.body = &b;
  // Only marked here; the next SyncBodyState rebuilds the shape, so attaching several parts in a
  // row costs one rebuild.
  b.shapeDirty = true;
}

void PhysicsWorld::DetachPart(BodyState& b, ColliderState& c) {
  std::erase(b.parts, &c);
  c.body = nullptr;
  b.shapeDirty = true;
  // At once: the collider's shape may be freed before the next sync.
  if (b.inWorld) Reinsert(b);
}

void PhysicsWorld::SyncBodyState(BodyState& s) {
  Body& b = *s.owner;
  const SceneObject& o = b.Object();
  BodyBuild& built = s.built;
  if (!s.inWorld || s.shapeDirty || b.isKinematic != built.isKinematic || b.mass != built.mass ||
      o.layer != built.layer)
    Reinsert(s);
  if (b.linearDamping != built.linearDamping || b.angularDamping != built.angularDamping) {
    // Clamped values are applied but the raw ones recorded, so a damping of 1.5 is not applied
    // again on each sync.
    s.rigid.setDamping(std::clamp(b.linearDamping, 0.0f, 1.0f),
                       std::clamp(b.angularDamping, 0.0f, 1.0f));
    built.linearDamping = b.linearDamping;
    built.angularDamping = b.angularDamping;
  }
  if (o.GetTransform().Version() == built.version) return;
  const uint64_t version = o.GetTransform().SettledVersion();
  built.version = version;
  const btTransform pose = ObjectWorldPose(o);
  s.rigid.setWorldTransform(pose);
  // A kinematic body keeps its previous pose so that the step works out
  // the velocity it pushes with; a simulated one is teleported.
  if (!b.isKinematic) {
    s.rigid.setInterpolationWorldTransform(pose);
    s.rigid.activate(true);
  }
  // Refreshes the broadphase box now, so that casts made before the next step find the body at its
  // new place.
  dynamics_.updateSingleAabb(&s.rigid);
}

void PhysicsWorld::Reinsert(BodyState& s) {
  ++shapeEpoch_;
  if (s.inWorld) dynamics_.removeRigidBody(&s.rigid);
  s.inWorld = false;
  // The shape comes before the motion, because ConfigureMotion takes the inertia from it.
  if (s.shapeDirty) RebuildBody(s);
  ConfigureMotion(s);
  s.built.layer = s.owner->Object().layer;
  // Layer filtering and casts read the layer from here, and adding the body can already form
  // pairs, so it is set first.
  s.rigid.setUserIndex(s.built.layer);
  dynamics_.addRigidBody(&s.rigid);
  s.inWorld = true;
}

void PhysicsWorld::RebuildBody(BodyState& s) {
  s.shapeDirty = false;
  // Scaled but not rotated, as the rigid body carries the rotation: a centre of (0, 1, 0) at scale
  // 2 gives (0, 2, 0).
  const auto offsetOf = [](const ColliderState* c) { return c->owner->centre * c->built.scale; };
  if (s.parts.empty()) {
    s.rigid.setCollisionShape(&s.empty);
    return;
  }
  if (s.parts.size() == 1 && offsetOf(s.parts[0]) == glm::vec3(0.0f)) {
    s.rigid.setCollisionShape(s.parts[0]->shape.get());
    return;
  }
  // A list, not a tree: bodies have a handful of parts, and the list
  // reuses its storage when it is rebuilt.
  if (!s.compound) s.compound = std::make_unique<btCompoundShape>(false);
  while (s.compound->getNumChildShapes() > 0)
    s.compound->removeChildShapeByIndex(s.compound->getNumChildShapes() - 1);
  // Children follow the order of parts; the ray cast relies on child i belonging to part i.
  for (const ColliderState* part : s.parts) {
    btTransform local(btQuaternion::getIdentity(), ToBt(offsetOf(part)));
    s.compound->addChildShape(local, part->shape.get());
  }
  s.rigid.setCollisionShape(s.compound.get());
}

void PhysicsWorld::ConfigureMotion(BodyState& s) {
  const Body& b = *s.owner;
  const bool kinematic = b.isKinematic;
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  if (!kinematic) {
    if (s.parts.empty()) {
      // An empty shape has no inertia of its own: spin like a unit cube.
      inertia.setValue(b.mass / 6.0f, b.mass / 6.0f, b.mass / 6.0f);
    } else {
      s.rigid.getCollisionShape()->calculateLocalInertia(b.mass, inertia);
    }
  }
  s.rigid.setMassProps(kinematic ? 0.0f : b.mass, inertia);
  // Flags are worked out after setMassProps, which marks a body of mass 0 as static; a kinematic
  // body must end up with only the kinematic flag.
  int flags = s.rigid.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  s.rigid.setCollisionFlags(flags);
  s.rigid.updateInertiaTensor();
  // Forced, because the ordinary setter will not leave DISABLE_DEACTIVATION when a body turns from
  // kinematic to simulated.
  s.rigid.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  s.rigid.setDeactivationTime(0.0f);
  s.built.mass = b.mass;
  s.built.isKinematic = kinematic;
}

}  // namespace sky
