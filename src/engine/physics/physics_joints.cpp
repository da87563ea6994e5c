// The physics world's joints: connecting them once both bodies are
// simulated, and letting go when either leaves.
#include <glm/gtc/constants.hpp>

#include "engine/physics/physics_world.h"
#include "platform/log.h"

namespace sky {
namespace {

float Radians(float degrees) { return degrees * glm::pi<float>() / 180.0f; }

// The joint's frame in the world: at the anchor, with the joint axis as
// x for a cone (its twist axis) or z for a hinge.
btTransform JointFrame(const Joint& j) {
  const Transform& t = j.GetTransform();
  glm::vec3 axis = t.Rotation() * j.axis;
  const float length = glm::length(axis);
  axis = length > 1e-6f ? axis / length : glm::vec3(1.0f, 0.0f, 0.0f);
  btVector3 a = ToBt(axis), p, q;
  btPlaneSpace1(a, p, q);
  const btMatrix3x3 basis =
      j.kind == JointKind::Hinge
          ? btMatrix3x3(p.x(), q.x(), a.x(), p.y(), q.y(), a.y(), p.z(), q.z(), a.z())
          : btMatrix3x3(a.x(), p.x(), q.x(), a.y(), p.y(), q.y(), a.z(), p.z(), q.z());
  return btTransform(basis, ToBt(t.TransformPoint(j.anchor)));
}

std::unique_ptr<btTypedConstraint> MakeConstraint(const Joint& j, btRigidBody& own,
                                                  btRigidBody* connected) {
  const btTransform frame = JointFrame(j);
  const btTransform inOwn = own.getWorldTransform().inverse() * frame;
  if (j.kind == JointKind::Hinge) {
    auto hinge = connected
                     ? std::make_unique<btHingeConstraint>(
                           own, *connected, inOwn, connected->getWorldTransform().inverse() * frame)
                     : std::make_unique<btHingeConstraint>(own, inOwn);
    hinge->setLimit(Radians(j.lowLimit), Radians(j.highLimit));
    return hinge;
  }
  auto cone = connected
                  ? std::make_unique<btConeTwistConstraint>(
                        own, *connected, inOwn, connected->getWorldTransform().inverse() * frame)
                  : std::make_unique<btConeTwistConstraint>(own, inOwn);
  cone->setLimit(Radians(j.swingLimit), Radians(j.swingLimit), Radians(j.twistLimit));
  return cone;
}

}  // namespace

BodyState* PhysicsWorld::Simulated(const Body* b) {
  return b && b->state_ && b->state_->slot >= 0 ? b->state_.get() : nullptr;
}

void PhysicsWorld::AddJoint(Joint& j) {
  if (!j.state_) j.state_ = std::make_unique<JointState>();
  JointState& s = *j.state_;
  if (s.slot >= 0) return;
  s.owner = &j;
  s.slot = static_cast<int>(joints_.size());
  joints_.push_back(&s);
  // It connects in the next sync, so fields set right after enabling
  // (by code building a ragdoll) still count.
}

void PhysicsWorld::RemoveJoint(Joint& j) {
  if (!j.state_ || j.state_->slot < 0) return;
  JointState& s = *j.state_;
  Disconnect(s);
  JointState* last = joints_.back();
  joints_[static_cast<size_t>(s.slot)] = last;
  last->slot = s.slot;
  joints_.pop_back();
  s.slot = -1;
}

void PhysicsWorld::ConnectJoints() {
  for (JointState* s : joints_) {
    // A joint given another body to link to lets go of the old one.
    if (s->constraint && Simulated(s->owner->connectedBody.Get()) != s->connected) Disconnect(*s);
    if (!s->constraint) Connect(*s);
  }
}

void PhysicsWorld::Connect(JointState& s) {
  const Joint& j = *s.owner;
  BodyState* own = Simulated(j.Object().Get<Body>());
  Body* other = j.connectedBody.Get();
  BodyState* connected = Simulated(other);
  // A link to a body that is gone or not simulated waits; it never falls
  // back to a link to the world.
  if (!own || (j.connectedBody.index != 0 && !connected)) return;
  if (connected == own) {
    if (!s.reportedSelfLink)
      log::Error("Joint on '{}': connectedBody is the joint's own body; the joint is ignored",
                 j.Object().name);
    s.reportedSelfLink = true;
    return;
  }
  s.constraint = MakeConstraint(j, own->rigid, connected ? &connected->rigid : nullptr);
  dynamics_.addConstraint(s.constraint.get(), !j.collideConnected);
  s.own = own;
  s.connected = connected;
}

void PhysicsWorld::Disconnect(JointState& s) {
  if (!s.constraint) return;
  dynamics_.removeConstraint(s.constraint.get());
  s.constraint.reset();
  s.own = nullptr;
  s.connected = nullptr;
}

void PhysicsWorld::DisconnectJointsOf(const BodyState& b) {
  for (JointState* s : joints_)
    if (s->own == &b || s->connected == &b) Disconnect(*s);
}

}  // namespace sky
