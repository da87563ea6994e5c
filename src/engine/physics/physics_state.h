// The Bullet side of colliders, bodies and joints, and the conversions
// between our maths types and Bullet's.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/physics.h"

namespace sky {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

// How a registered collider takes part: alone in the world, as a trigger
// volume (kept out of the world: only the trigger pass tests it), or as a
// piece of its body's shape.
enum class ColliderRole : uint8_t { Static, Trigger, Part };

// What a collider's Bullet side was last built from, to notice changes.
struct ColliderBuild {
  ColliderShape shape = ColliderShape::Box;
  glm::vec3 size{-1.0f};
  glm::vec3 centre{0.0f};
  glm::vec3 scale{0.0f};
  int layer = -1;
  bool isTrigger = false;
  uint64_t version = ~uint64_t{0};
};

// A trigger's last exact test against one broadphase neighbour: the poses
// it was made at and the colliders it found. While neither side moved and
// no shape changed, the answer stands and the test is not run again.
struct TriggerMemo {
  static constexpr int kMaxHits = 4;  // more parts than this: always retest
  const btCollisionObject* candidate = nullptr;
  btTransform triggerPose;
  btTransform candidatePose;
  uint64_t shapeEpoch = 0;
  uint64_t step = 0;  // the last step that met this neighbour
  int hitCount = -1;  // -1: nothing stored
  const struct ColliderState* hits[kMaxHits] = {};
};

struct ColliderState {
  explicit ColliderState(Collider& c) : owner(&c), sceneObject(&c.Object()) {}

  // Whether the Bullet side still matches the collider's fields, its
  // object's layer and its transform. Run for every collider before every
  // step and every cast (the character moves between its casts, and a
  // field may be written at any time), so it reads plain fields only.
  // The vectors are compared bit for bit, which is cheaper than as
  // numbers: equal bits are equal values, and the rare values that are
  // equal with other bits (0 and -0) only take the slow path once.
  bool UpToDate() const {
    const Collider& c = *owner;
    return sceneObject->GetTransform().Version() == built.version &&
           sceneObject->layer == built.layer && c.isTrigger == built.isTrigger &&
           c.shape == built.shape && std::memcmp(&c.size, &built.size, sizeof c.size) == 0 &&
           std::memcmp(&c.centre, &built.centre, sizeof c.centre) == 0 &&
           (inWorld || role != ColliderRole::Static);
  }

  Collider* owner;
  const SceneObject* sceneObject;  // the collider's, for its whole life
  std::unique_ptr<btConvexInternalShape> shape;
  // Used when the collider stands alone: a static collider or a trigger.
  btCollisionObject object;
  ColliderRole role = ColliderRole::Static;
  BodyState* body = nullptr;  // set for ColliderRole::Part
  bool inWorld = false;
  int slot = -1;  // index in the physics world's list while registered
  // Order of first registration in this world: the stable key of trigger
  // contacts.
  uint32_t serial = 0;
  ColliderBuild built;
  // For a trigger: its neighbours' last exact tests.
  std::vector<TriggerMemo> memo;
  // For a trigger: the still colliders whose bounds met its bounds when
  // they were last looked up, valid while the trigger's bounds and the
  // world's still colliders (PhysicsWorld's still epoch) stay the same.
  std::vector<const btCollisionObject*> stillNeighbours;
  btVector3 neighboursLow{0.0f, 0.0f, 0.0f};
  btVector3 neighboursHigh{0.0f, 0.0f, 0.0f};
  uint64_t neighboursEpoch = 0;  // 0: never looked up
  // Times its standalone pose was set (the trigger pass keeps what it
  // worked out from a pose until it is set again).
  uint64_t placements = 0;
  // For a trigger: its bounds, kept while it is not placed again and the
  // shapes stay.
  uint64_t boundsPlacement = 0;
  btVector3 boundsLow{0.0f, 0.0f, 0.0f};
  btVector3 boundsHigh{0.0f, 0.0f, 0.0f};
  uint64_t boundsShapeEpoch = 0;  // 0: never computed
  // For a trigger: the contacts it found in step `quietStep` among still
  // neighbours alone (no mover met its bounds). While nothing it depends on
  // changed since, the next step finds the same ones without a test.
  struct Found {
    uint64_t key;
    Collider* other;
  };
  std::vector<Found> quietFound;
  uint64_t quietStep = 0;  // 0: none kept
  uint64_t quietShapeEpoch = 0;
  uint64_t quietStillEpoch = 0;
  int quietLayer = -1;
  // How many components of its object listen for trigger contacts (and
  // the last of them), as of the engine's tree epoch `listenersEpoch`
  // (components attached or destroyed since change it).
  uint64_t listenersEpoch = 0;
  int listeners = 0;
  const Component* listener = nullptr;
};

struct BodyBuild {
  float mass = -1.0f;
  bool isKinematic = false;
  int layer = -1;
  float linearDamping = -1.0f;
  float angularDamping = -1.0f;
  uint64_t version = ~uint64_t{0};
};

struct BodyState {
  explicit BodyState(Body& b);

  Body* owner;
  btEmptyShape empty;
  // Holds the parts when there are several or one sits off the origin.
  std::unique_ptr<btCompoundShape> compound;
  btRigidBody rigid;
  // The colliders that make up the shape, in the order they joined.
  std::vector<ColliderState*> parts;
  bool inWorld = false;
  bool shapeDirty = true;
  int slot = -1;
  uint64_t serial = 0;  // registration order, for ties in sorted passes
  BodyBuild built;
};

struct JointState {
  Joint* owner = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyState* own = nullptr;
  BodyState* connected = nullptr;
  int slot = -1;
  bool reportedSelfLink = false;
};

}  // namespace sky
