// The physics world: set-up, the step, and catching up with the objects.
#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/content/content_library.h"
#include "platform/time.h"

namespace sky {
namespace {

constexpr float kDefaultGravity = -9.81f;

int DepthOf(const SceneObject& o) {
  int depth = 0;
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) ++depth;
  return depth;
}

BodyPose PoseOf(const btTransform& t) { return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

bool SamePose(const BodyPose& a, const BodyPose& b) {
  return a.position == b.position && a.rotation == b.rotation;
}

}  // namespace

PhysicsWorld::PhysicsWorld()
    : dispatcher_(&config_), dynamics_(&dispatcher_, &broadphase_, &solver_, &config_) {
  dynamics_.setGravity(btVector3(0.0f, kDefaultGravity, 0.0f));
  dynamics_.getPairCache()->setOverlapFilterCallback(&filter_);
  // Sleeping bodies keep their bounds; moved static colliders are updated
  // one by one when they are synced.
  dynamics_.setForceUpdateAllAabbs(false);
  movers_.reserve(16);
  moving_.reserve(16);
  ContentLibrary& content = World::Current().Content();
  if (!content.IndexLoaded()) {
    // Without a layer table every layer touches every other; the content
    // check reports a broken one.
    std::vector<ContentError> ignored;
    content.LoadIndex(ignored);
  }
  filter_.Refresh(content);
}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::Find() {
  World* world = World::TryCurrent();
  return world ? world->TryGetSystem<PhysicsWorld>() : nullptr;
}

PhysicsWorld& PhysicsWorld::Get() { return World::Current().GetSystem<PhysicsWorld>(); }

void PhysicsWorld::Shutdown() {
  shuttingDown_ = true;
  contacts_.Silence();
}

glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(dynamics_.getGravity()); }

void PhysicsWorld::SetGravity(const glm::vec3& gravity) { dynamics_.setGravity(ToBt(gravity)); }

void PhysicsWorld::PhysicsStep() {
  Sync();
  for (BodyState* b : bodies_) b->owner->previousPose_ = b->owner->latestPose_;
  dynamics_.stepSimulation(kPhysicsStep, 0);
  // Colliders on objects below the bodies that moved go with them.
  if (WriteBack()) Sync();
  UpdateMovedBounds();
  ListMovers();
  contacts_.Update(dynamics_, colliders_, movers_, filter_, shapeEpoch_, stillEpoch_);
}

void PhysicsWorld::ListMovers() {
  // Who is on the list changes only with a collider joining, leaving or
  // waking and a body joining, leaving or being put in again, and each of
  // those moves an epoch: the physics library never wakes or puts to sleep
  // a static collider of its own accord.
  if (moversAt_.shapeEpoch == shapeEpoch_ && moversAt_.stillEpoch == stillEpoch_) return;
  movers_.clear();
  for (const ColliderState* c : colliders_)
    if (c->inWorld && c->object.getActivationState() != ISLAND_SLEEPING) movers_.push_back(&c->object);
  for (const BodyState* b : bodies_)
    if (b->inWorld) movers_.push_back(&b->rigid);
  moversAt_ = {shapeEpoch_, stillEpoch_};
}

void PhysicsWorld::Sync() {
  if (!filter_.Loaded() && filter_.Refresh(World::Current().Content())) {
    // Pairs made under the old table are stale: put everything in again.
    for (ColliderState* c : colliders_)
      if (c->inWorld) LeaveBroadphase(*c);
    for (BodyState* b : bodies_) Reinsert(*b);
  }
  // Every sync leaves every collider up to date. After it, a collider can
  // only fall behind through a write to a counted field (its own, or its
  // object's layer), a move of a watched transform, or a change here that
  // moves an epoch (a collider joining or leaving, a role or a shape
  // changing): when none of them happened there is nothing to look at,
  // and when only transforms moved, their versions are all there is, and
  // only those of the colliders that moved before when no other moved.
  const bool fieldsKept = synced_.writes == TrackedWrites() &&
                          synced_.shapeEpoch == shapeEpoch_ && synced_.stillEpoch == stillEpoch_;
  if (!fieldsKept || synced_.stillMoves != Transform::StillWatchedMoves()) {
    for (ColliderState* c : colliders_) {
      const Transform& t = c->sceneObject->GetTransform();
      if (t.Version() != c->built.version && !t.WatchedAsMoving()) {
        // From now on its moves have it looked at with the few that move.
        t.WatchAsMoving();
        movingAt_ = 0;
      }
      if (!c->UpToDate()) SyncCollider(*c);
    }
  } else if (synced_.movingMoves != Transform::MovingWatchedMoves()) {
    if (movingAt_ != shapeEpoch_) {
      moving_.clear();
      for (ColliderState* c : colliders_)
        if (c->sceneObject->GetTransform().WatchedAsMoving()) moving_.push_back(c);
      movingAt_ = shapeEpoch_;
    }
    for (ColliderState* c : moving_)
      if (c->sceneObject->GetTransform().Version() != c->built.version) SyncCollider(*c);
  }
  for (BodyState* b : bodies_) SyncBodyState(*b);
  ConnectJoints();
  synced_ = {TrackedWrites(), Transform::StillWatchedMoves(), Transform::MovingWatchedMoves(),
             shapeEpoch_, stillEpoch_};
}

// Writes the poses of the bodies that moved to their objects, parents
// before children, so that a child's world pose is set after its parent's.
// Returns whether any object moved.
bool PhysicsWorld::WriteBack() {
  writeOrder_.clear();
  for (BodyState* b : bodies_) {
    if (!b->inWorld) continue;
    const BodyPose pose = PoseOf(b->rigid.getWorldTransform());
    if (b->owner->isKinematic) {
      b->owner->latestPose_ = pose;
      continue;
    }
    if (!b->rigid.isActive() && SamePose(pose, b->owner->latestPose_)) continue;
    writeOrder_.push_back({DepthOf(b->owner->Object()), b->serial, b});
  }
  std::sort(writeOrder_.begin(), writeOrder_.end(), [](const WriteOrder& a, const WriteOrder& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.serial < b.serial;
  });
  for (const WriteOrder& w : writeOrder_) {
    const BodyPose pose = PoseOf(w.body->rigid.getWorldTransform());
    w.body->owner->GetTransform().SetPositionAndRotation(pose.position, pose.rotation);
    w.body->owner->latestPose_ = pose;
  }
  // Only now: a parent's write moved its children's transforms too.
  for (const WriteOrder& w : writeOrder_)
    w.body->built.version = w.body->owner->GetTransform().SettledVersion();
  return !writeOrder_.empty();
}

// The step updates the broadphase bounds before it moves the bodies; casts
// and the trigger pass need the bounds where the bodies are now.
void PhysicsWorld::UpdateMovedBounds() {
  for (BodyState* b : bodies_)
    if (b->inWorld && !b->owner->isKinematic && b->rigid.isActive())
      dynamics_.updateSingleAabb(&b->rigid);
}

}  // namespace sky
