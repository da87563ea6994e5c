// Trigger contacts: which solid colliders overlap which trigger volumes
// after a step, and the Enter, Stay and Exit calls that follow from it.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "engine/physics/layer_filter.h"
#include "engine/physics/physics_state.h"

namespace sky {

// Contacts go to every active and enabled component of both objects: the
// trigger's object hears about the other collider, the other object about
// the trigger. Within one step they go in a fixed order (by when the
// trigger, then the other collider, first joined this world), so runs
// repeat exactly.
//
// A collider that leaves the world while touching (disabled, its object
// deactivated or destroyed) sends Exit at once to whichever side is still
// live; a contact whose Enter had not been delivered yet is dropped
// instead. Calls made by a handler that disable colliders are queued
// behind the contacts being delivered, never nested inside them.
class TriggerContacts {
 public:
  // The working lists start at a level's usual sizes, so that steps in
  // play do not grow them.
  TriggerContacts() {
    triggers_.reserve(64);
    touching_.reserve(64);
    found_.reserve(64);
    candidates_.reserve(64);
    hits_.reserve(8);
    queue_.reserve(64);
  }
  // Tests every trigger among `colliders` against the solid colliders of
  // `world` as they are now, then delivers the changes since the last call.
  // `shapeEpoch` changes whenever a shape, a body's parts or the set of
  // colliders changed, which makes every remembered test stale. `movers`
  // are what in the broadphase may have moved since the last call; the
  // rest stands still while `stillEpoch` stays the same, so a trigger that
  // did not move looks only at the movers anew.
  void Update(btCollisionWorld& world, const std::vector<ColliderState*>& colliders,
              const std::vector<const btCollisionObject*>& movers, const LayerFilter& layers,
              uint64_t shapeEpoch, uint64_t stillEpoch);
  // A collider is leaving the world: ends its contacts.
  void Forget(const Collider& collider);
  // Nothing is delivered any more (the world is being torn down).
  void Silence() { silent_ = true; }

 private:
  struct Pair {
    uint64_t key;
    Collider* trigger;
    Collider* other;
  };
  struct Pending {
    TriggerPhase phase;
    uint64_t key;
    Ref<Collider> trigger;
    Ref<Collider> other;
    bool cancelled;
  };

  void FindOverlaps(btCollisionWorld& world, ColliderState& trigger,
                    const std::vector<const btCollisionObject*>& movers, const LayerFilter& layers);
  // Fills candidates_ with the broadphase entries whose bounds meet
  // [low, high]: the still ones as last looked up (or looked up now), and
  // the movers tested one by one.
  // Returns whether any mover is among them.
  bool FindCandidates(btCollisionWorld& world, ColliderState& trigger, const btVector3& low,
                      const btVector3& high, const std::vector<const btCollisionObject*>& movers);
  // Repeats the trigger's contacts of the last step when they cannot have
  // changed (its pose is the last step's); returns whether it did.
  bool RepeatQuiet(ColliderState& trigger, const std::vector<const btCollisionObject*>& movers);
  // The colliders `candidate` really overlaps `trigger` with: remembered
  // while neither moved, tested exactly otherwise.
  const TriggerMemo& Overlap(btCollisionWorld& world, ColliderState& trigger,
                             const btCollisionObject& candidate);
  static bool HearsStay(const Collider* collider);
  static bool HearsStayCounting(const Collider& collider);
  void QueueChanges();
  void Queue(TriggerPhase phase, const Pair& pair);
  bool CancelPending(uint64_t key);
  void Deliver();

  std::vector<ColliderState*> triggers_;  // the triggers among the colliders
  uint64_t triggersEpoch_ = 0;            // the shape epoch they were listed at
  std::vector<Pair> touching_;            // sorted by key
  std::vector<Pair> found_;
  std::vector<const btCollisionObject*> candidates_;
  std::vector<const ColliderState*> hits_;
  std::vector<Pending> queue_;
  size_t next_ = 0;  // the next queued contact to deliver
  uint64_t step_ = 0;
  uint64_t shapeEpoch_ = 0;
  uint64_t stillEpoch_ = 0;
  bool delivering_ = false;
  bool silent_ = false;
};

}  // namespace sky
