// Joint: its description for content, and joining the physics world.
#include "engine/physics/physics_world.h"

namespace sky {

// Describes a joint to content, checks its axis and limits, and enters or leaves the physics world
// as the component is enabled or disabled.
SKY_COMPONENT(Joint)

void Joint::Describe(Schema<Joint>& s) {
  s.Field("kind", &Joint::kind);
  s.Field("connectedBody", &Joint::connectedBody);
  s.Field("anchor", &Joint::anchor);
  s.Field("axis", &Joint::axis);
  s.Field("lowLimit", &Joint::lowLimit).Range(-180.0f, 180.0f);
  s.Field("highLimit", &Joint::highLimit).Range(-180.0f, 180.0f);
  s.Field("swingLimit", &Joint::swingLimit).Range(0.0f, 180.0f);
  s.Field("twistLimit", &Joint::twistLimit).Range(0.0f, 180.0f);
  s.Field("collideConnected", &Joint::collideConnected);
  s.Validate([](const Joint& j, const auto& report) {
    // Only the length being above 0 matters, so the axis need not be a unit vector; the negated
    // test also reports NaN.
    if (!(glm::length(j.axis) > 0.0f)) report("axis", "expected a direction, not [0, 0, 0]");
    if (j.lowLimit > j.highLimit) report("highLimit", "expected a number of at least lowLimit");
  });
}

Joint::Joint() = default;
Joint::~Joint() = default;

// An enabled joint can still be unconnected: what counts is that a constraint exists.
bool Joint::IsConnected() const { return state_ && state_->constraint; }

void Joint::OnEnabled() { PhysicsWorld::Get().AddJoint(*this); }

void Joint::OnDisabled() {
  if (PhysicsWorld* world = PhysicsWorld::Find()) world->RemoveJoint(*this);
}

}  // namespace sky
