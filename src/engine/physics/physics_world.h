// The physics facility inside the frame: the Bullet world, the colliders,
// bodies and joints registered with it, and the step.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/physics/layer_filter.h"
#include "engine/physics/physics_state.h"
#include "engine/physics/trigger_contacts.h"
#include "platform/world.h"

namespace sky {

class PhysicsWorld : public WorldSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current world's physics, or nullptr when nothing made it yet.
  static PhysicsWorld* Find();
  // The current world's physics, made on first use.
  static PhysicsWorld& Get();

  // Catches up with the objects, steps once, writes the bodies back and
  // delivers the trigger contacts of the new positions.
  void PhysicsStep() override;
  // The world is going away: no more contacts are delivered.
  void Shutdown() override;
  int Order() const override { return -10; }

  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Body& b);
  void RemoveBody(Body& b);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  // Brings the Bullet side up to date with the objects: moved transforms,
  // changed layers, fields and shapes, joints that can connect now. Runs
  // before every step and every cast.
  void Sync();
  // Syncs one body, for the body calls that must act on the current state.
  void SyncBody(Body& b);

  // The first solid collider on the segment, for RayCast and LineCast.
  std::optional<CastHit> CastSegment(const glm::vec3& from, const glm::vec3& to, LayerMask mask);

  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& gravity);

  btDiscreteDynamicsWorld& Dynamics() { return dynamics_; }
  // While set, every cast appends its segment here (the benchmarks replay
  // a level's casts against a bare world).
  void RecordCasts(std::vector<std::pair<glm::vec3, glm::vec3>>* log) { castLog_ = log; }
  const LayerFilter& Layers() const { return filter_; }

 private:
  void SyncCollider(ColliderState& s);
  void ReplaceShape(ColliderState& s);
  // Takes a standalone collider out of the broadphase.
  void LeaveBroadphase(ColliderState& s);
  // Lists in movers_ what in the broadphase may have moved since the last
  // step: bodies, and static colliders that have moved once.
  void ListMovers();
  void SyncStandalone(ColliderState& s, bool resized, bool moved, bool relayered);
  void SyncBodyState(BodyState& b);
  // The body's state while it is registered, else nullptr.
  static BodyState* Simulated(const Body* b);
  ColliderRole RoleFor(const Collider& c) const;
  void SetRole(ColliderState& s, ColliderRole role);
  void Enter(ColliderState& s);
  void Leave(ColliderState& s);
  void AttachPart(BodyState& b, ColliderState& c);
  void DetachPart(BodyState& b, ColliderState& c);
  void RebuildBody(BodyState& b);
  void ConfigureMotion(BodyState& b);
  void Reinsert(BodyState& b);
  void RefreshLayers();
  void ConnectJoints();
  void Connect(JointState& j);
  void Disconnect(JointState& j);
  void DisconnectJointsOf(const BodyState& b);
  bool WriteBack();
  void UpdateMovedBounds();

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_;
  LayerFilter filter_;
  TriggerContacts contacts_;

  std::vector<ColliderState*> colliders_;
  std::vector<BodyState*> bodies_;
  std::vector<JointState*> joints_;
  // Reused by WriteBack: (depth, serial, body) of the bodies to write.
  struct WriteOrder {
    int depth;
    uint64_t serial;
    BodyState* body;
  };
  std::vector<WriteOrder> writeOrder_;
  uint64_t nextSerial_ = 1;
  // Changes with any shape, body make-up or collider set: remembered
  // trigger tests made before it are stale.
  uint64_t shapeEpoch_ = 1;
  // Changes whenever a still collider (a static one asleep: it has never
  // moved) joins or leaves the broadphase, or wakes: a trigger's list of
  // still neighbours made before it is stale.
  uint64_t stillEpoch_ = 1;
  // Reused each step: the colliders and bodies in the broadphase that may
  // move, which the trigger pass looks at afresh every step.
  std::vector<const btCollisionObject*> movers_;
  struct ListedAt {
    uint64_t shapeEpoch = 0;
    uint64_t stillEpoch = 0;
  };
  ListedAt moversAt_;  // the epochs movers_ was listed at
  // What the last Sync saw, to tell whether the next one has anything to
  // look at (the first one always has).
  struct SyncedAt {
    uint64_t writes = ~uint64_t{0};
    uint64_t stillMoves = 0;
    uint64_t movingMoves = 0;
    uint64_t shapeEpoch = 0;
    uint64_t stillEpoch = 0;
  };
  SyncedAt synced_;
  // The colliders whose transforms are watched as moving, as of the shape
  // epoch `movingAt_` (0: to be listed again, a transform was found moving).
  std::vector<ColliderState*> moving_;
  uint64_t movingAt_ = 0;
  uint32_t nextColliderSerial_ = 1;
  bool shuttingDown_ = false;
  std::vector<std::pair<glm::vec3, glm::vec3>>* castLog_ = nullptr;
};

}  // namespace sky
