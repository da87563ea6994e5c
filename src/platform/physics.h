// Collision volumes, moving bodies, the joints between them and the casts
// against them: the physics facility the game code sees.
//
// The physics runs in fixed steps of kPhysicsStep (0.02 s), after the
// components' OnPhysicsStep. Within a step: colliders catch up with their
// objects' transforms, the simulation advances one step, bodies write their
// poses back to their objects, and then trigger contacts are found from
// those new positions and delivered as OnTriggerContact.
#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <optional>

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"
#include "platform/tracked.h"

namespace sky {

class Body;
class TriggerContacts;
struct ColliderState;
struct BodyState;
struct JointState;

enum class ColliderShape : int32_t { Box, Sphere, Capsule };

// A collision volume on its object, placed by the object's transform. Which
// colliders touch is decided by their objects' layers and the collision
// table of content/layers.json. A disabled collider, or one on an inactive
// object, is not in the physics world at all.
//
// `size` is in the object's local units, like a shape model's, so a model
// and a collider of the same shape and size cover the same space:
//   Box      the full extents along x, y and z.
//   Sphere   x: the diameter; y and z are not used.
//   Capsule  x: the diameter; y: the full height along the local y axis,
//            caps included (a height below the diameter makes a sphere).
// The object's world scale stretches the volume (a sphere by its largest
// axis, a capsule's width by the larger of x and z). No dimension shrinks
// below 0.0001 units, so an object scaled to nothing keeps a speck.
//
// Without a Body on its object a collider is static: it still follows its
// object when the object is moved, but nothing pushes it. With a Body it is
// part of that body's shape.
//
// The fields below may be written at any time; each write is counted
// (see platform/tracked.h), which is how the physics notices it. Assign a
// vector whole: its components are read-only.
class Collider : public Component {
 public:
  Tracked<ColliderShape> shape = ColliderShape::Box;
  // Offset of the volume's centre from the object's origin, local units.
  Tracked<glm::vec3> centre = glm::vec3{0.0f, 0.0f, 0.0f};
  Tracked<glm::vec3> size = glm::vec3{1.0f, 1.0f, 1.0f};
  // A trigger volume pushes nothing and is not seen by casts. It reports
  // every solid collider that overlaps it after a step (Enter, then Stay
  // in every step it stays, then Exit) to the components of both objects.
  // Two triggers never report each other.
  Tracked<bool> isTrigger = false;

  Collider();
  ~Collider() override;

  // The body this collider is part of, or nullptr for a static collider.
  Body* AttachedBody() const;

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<Collider>& s);

 private:
  friend class PhysicsWorld;
  friend class TriggerContacts;
  std::unique_ptr<ColliderState> state_;
};

// A body pose at the end of a physics step.
struct BodyPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Makes its object a simulated solid: the colliders on the same object are
// its shape, gravity pulls it, contacts and joints push it, and after every
// step it writes its pose to its object's transform. A kinematic body is
// moved only by its transform (it reads the pose instead) and pushes the
// bodies in its way. Moving a body's object by hand teleports the body and
// keeps its velocity.
//
// The body's centre of mass is its object's origin. Colliders on child
// objects are not part of the shape: they are static colliders that follow
// their objects.
class Body : public Component {
 public:
  // Kilograms, above 0; a kinematic body ignores it.
  float mass = 1.0f;
  bool isKinematic = false;
  // Share of the velocity (of the spin) lost per second, 0 to 1.
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;

  Body();
  ~Body() override;

  // World units per second. While the body is not simulated (disabled or
  // inactive) the velocity is kept and applies again when it returns.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& velocity);
  // Radians per second about each world axis.
  glm::vec3 AngularVelocity() const;
  void SetAngularVelocity(const glm::vec3& velocity);

  // Switches between simulated and kinematic at once, so an impulse right
  // after it already acts on the body.
  void SetKinematic(bool kinematic);
  bool IsKinematic() const { return isKinematic; }
  // In the physics world: enabled on an active object.
  bool IsSimulated() const;

  // A push that acts through the next step (newtons). Forces are cleared
  // after each step. Ignored by kinematic and unsimulated bodies, as are
  // the impulses below.
  void AddForce(const glm::vec3& force);
  // An instant change of momentum (newton seconds): the velocity changes
  // by impulse / mass, so lighter bodies fly faster.
  void AddImpulse(const glm::vec3& impulse);
  // An impulse of `force` away from `centre`, falling off linearly to
  // nothing at `radius` (a radius of 0 or less does not fall off). The
  // distance is measured to the nearest point of the body's bounds, the
  // direction from `centre` lowered by `upwardsModifier` to the body's
  // origin, so a positive modifier throws bodies upwards. A body at the
  // very centre is thrown straight up.
  void AddExplosionImpulse(float force, const glm::vec3& centre, float radius,
                           float upwardsModifier = 0.0f);

  // The pose at the end of the step before the latest one, and at the end
  // of the latest one: the renderer draws between the two.
  const BodyPose& PreviousPose() const { return previousPose_; }
  const BodyPose& LatestPose() const { return latestPose_; }

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<Body>& s);

 private:
  friend class PhysicsWorld;
  glm::vec3 velocity_{0.0f};
  glm::vec3 angularVelocity_{0.0f};
  BodyPose previousPose_;
  BodyPose latestPose_;
  std::unique_ptr<BodyState> state_;
};

enum class JointKind : int32_t {
  // Turns about `axis` only, between lowLimit and highLimit (a knee).
  Hinge,
  // Swings `axis` within a cone of swingLimit and twists about it by up to
  // twistLimit either way (a shoulder, a neck).
  Cone,
};

// Links the Body on its object to `connectedBody` (or, without one, to the
// point in the world where the anchor is when the joint connects). The joint
// connects when both bodies are simulated, and its limits are measured from
// the pose the two bodies have at that moment: a ragdoll copies the
// character's pose first and swings from there.
class Joint : public Component {
 public:
  JointKind kind = JointKind::Cone;
  Ref<Body> connectedBody;
  // The pivot, in this object's local space.
  glm::vec3 anchor{0.0f, 0.0f, 0.0f};
  // The hinge axis, or the axis of the cone, in this object's local space.
  glm::vec3 axis{1.0f, 0.0f, 0.0f};
  // Hinge limits in degrees, -180 to 180, lowLimit <= highLimit.
  float lowLimit = -45.0f;
  float highLimit = 45.0f;
  // Cone limits in degrees, 0 to 180.
  float swingLimit = 45.0f;
  float twistLimit = 20.0f;
  // Whether the two linked bodies still collide with each other.
  bool collideConnected = false;

  Joint();
  ~Joint() override;

  // Whether the joint currently links its bodies.
  bool IsConnected() const;

  void OnEnabled() override;
  void OnDisabled() override;

  static void Describe(Schema<Joint>& s);

 private:
  friend class PhysicsWorld;
  std::unique_ptr<JointState> state_;
};

// What a cast hit first.
struct CastHit {
  glm::vec3 point{0.0f};
  // The surface normal at the point, unit length, facing the cast.
  glm::vec3 normal{0.0f};
  // From the cast's origin to the point.
  float distance = 0.0f;
  // Do not keep it beyond the current frame; take a Ref to keep it.
  Collider* collider = nullptr;

  SceneObject& Object() const { return collider->Object(); }
};

namespace physics {

// The longest distance a cast reaches, world units.
inline constexpr float kMaxCastDistance = 100000.0f;

// The first solid collider on a layer of `mask` along the ray from
// `origin` in `direction` (any length but 0), up to `maxDistance`. Triggers
// are never hit, nor is a collider the ray starts inside (one it starts on
// the surface of, going in, is hit at distance 0). Casts see the colliders
// where their objects are now, also between steps. A zero direction, a
// distance of 0 or less, or an origin or direction that is not finite hits
// nothing; a distance beyond kMaxCastDistance (infinity too) is cut to it.
std::optional<CastHit> RayCast(const glm::vec3& origin, const glm::vec3& direction,
                               float maxDistance, LayerMask mask);
// The first solid collider on a layer of `mask` crossed going from `from`
// to `to`, as RayCast.
std::optional<CastHit> LineCast(const glm::vec3& from, const glm::vec3& to, LayerMask mask);

// World units per second squared; (0, -9.81, 0) unless set.
glm::vec3 Gravity();
void SetGravity(const glm::vec3& gravity);

}  // namespace physics
}  // namespace sky

SKY_ENUM(sky::ColliderShape, false, {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}})
SKY_ENUM(sky::JointKind, false, {{"Hinge", 0}, {"Cone", 1}})
