// Trigger contacts: overlap tests after the step and their delivery.
#include "engine/physics/trigger_contacts.h"

#include <algorithm>

#include "engine/world_internals.h"

namespace sky {
namespace {

uint64_t KeyOf(const ColliderState& trigger, const ColliderState& other) {
  return (uint64_t{trigger.serial} << 32) | other.serial;
}

// The collider a Bullet object stands for: a static collider's own object,
// or the part of a body that a compound child index names.
const ColliderState* ColliderOf(const btCollisionObject* object, int childIndex) {
  if (const btRigidBody* rigid = btRigidBody::upcast(object)) {
    const auto* body = static_cast<const BodyState*>(rigid->getUserPointer());
    if (!body || body->parts.empty()) return nullptr;
    const bool named = childIndex >= 0 && static_cast<size_t>(childIndex) < body->parts.size();
    return body->parts[named ? static_cast<size_t>(childIndex) : 0];
  }
  return static_cast<const ColliderState*>(object->getUserPointer());
}

// Gathers the broadphase entries whose bounds meet a trigger's bounds.
struct CandidateCollector : btBroadphaseAabbCallback {
  explicit CandidateCollector(std::vector<const btCollisionObject*>& out) : found(&out) {}
  bool process(const btBroadphaseProxy* proxy) override {
    found->push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
  std::vector<const btCollisionObject*>* found;
};

// Notes the solid colliders a trigger really overlaps: contact points at
// a distance of 0 or less (touching counts; nearby points do not).
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  OverlapCollector(const btCollisionObject& t, std::vector<const ColliderState*>& out)
      : trigger(&t), hits(&out) {}
  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int,
                           int indexA, const btCollisionObjectWrapper* b, int,
                           int indexB) override {
    if (point.getDistance() > 0.0f) return 0.0f;
    const bool triggerIsA = a->getCollisionObject() == trigger;
    const ColliderState* other = triggerIsA ? ColliderOf(b->getCollisionObject(), indexB)
                                            : ColliderOf(a->getCollisionObject(), indexA);
    if (other && std::find(hits->begin(), hits->end(), other) == hits->end())
      hits->push_back(other);
    return 0.0f;
  }
  const btCollisionObject* trigger;
  std::vector<const ColliderState*>* hits;
};

bool ObjectHearsTriggerContacts(const SceneObject& object) {
  for (const auto& c : object.Components())
    if (WorldInternals::HearsTriggerContacts(*c)) return true;
  return false;
}

// Calls OnTriggerContact on the live components of `self`'s object that
// listen for it (most pairs are a pick-up resting on the ground: a stay
// every step that no component of the ground hears). Both colliders are
// looked up again after every call: a handler may destroy either of them.
// The other one is first looked up only once a component listens.
void Notify(TriggerPhase phase, const Ref<Collider>& self, const Ref<Collider>& other) {
  Collider* s = self.Get();
  if (!s || !ObjectHearsTriggerContacts(s->Object())) return;
  Collider* o = other.Get();
  for (size_t k = 0; s && o; ++k) {
    const auto& components = s->Object().Components();
    if (k >= components.size()) return;
    Component& c = *components[k];
    if (!WorldInternals::HearsTriggerContacts(c) || !c.IsActiveAndEnabled()) continue;
    c.OnTriggerContact(phase, o);
    s = self.Get();
    o = other.Get();
  }
}

}  // namespace

namespace {
bool HearsStayNow(const Component& c) { return c.HearsTriggerStay() && c.IsActiveAndEnabled(); }
}  // namespace

// Whether a Stay would reach a component of the collider's object: one
// that listens for contacts, is live and has a use for a stay now. Whether
// the object has a listener at all is kept while its components stay the
// same (most of the colliders a pick-up rests on, ground tiles, have none).
// Asked for both sides of every stay: the usual answers (no listener, or
// one) are found inline, the rest out of line.
inline bool TriggerContacts::HearsStay(const Collider* c) {
  if (!c) return false;
  const ColliderState& state = *c->state_;
  if (state.listenersEpoch == WorldInternals::treeEpoch) {
    if (state.listeners == 0) return false;
    if (state.listeners == 1) return HearsStayNow(*state.listener);
  }
  return HearsStayCounting(*c);
}

bool TriggerContacts::HearsStayCounting(const Collider& c) {
  ColliderState& state = *c.state_;
  if (state.listenersEpoch != WorldInternals::treeEpoch) {
    state.listenersEpoch = WorldInternals::treeEpoch;
    state.listeners = 0;
    for (const auto& component : c.Object().Components()) {
      if (!WorldInternals::HearsTriggerContacts(*component)) continue;
      ++state.listeners;
      state.listener = component.get();
    }
  }
  if (state.listeners == 1) return HearsStayNow(*state.listener);
  for (const auto& component : c.Object().Components())
    if (WorldInternals::HearsTriggerContacts(*component) && HearsStayNow(*component)) return true;
  return false;
}

namespace {
bool SamePose(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getBasis() == b.getBasis();
}
}  // namespace

// A pick-up resting among ground tiles meets the same still colliders at
// the same poses every step: their exact tests are remembered already, so
// the contacts come out the same as in the step before. That holds while
// no mover meets the trigger's bounds (in this step and the last), no
// still collider changed (the still epoch: none joined, left, woke or took
// another layer), no shape changed (the shape epoch) and the trigger kept
// its layer and its pose (it was not placed again since its bounds were
// worked out). Asked before FindOverlaps, in the loop over the triggers:
// for most triggers in most steps this is all the pass does.
inline bool TriggerContacts::RepeatQuiet(ColliderState& trigger,
                                  const std::vector<const btCollisionObject*>& movers) {
  const bool same = trigger.boundsShapeEpoch == shapeEpoch_ &&
                    trigger.boundsPlacement == trigger.placements && trigger.quietStep != 0 &&
                    trigger.quietStep + 1 == step_ &&
                    trigger.quietShapeEpoch == shapeEpoch_ &&
                    trigger.quietStillEpoch == stillEpoch_ &&
                    trigger.quietLayer == trigger.owner->Object().layer;
  if (!same) return false;
  // The same test of the movers as FindCandidates makes.
  for (const btCollisionObject* m : movers) {
    const btBroadphaseProxy* proxy = m->getBroadphaseHandle();
    if (proxy && TestAabbAgainstAabb2(trigger.boundsLow, trigger.boundsHigh, proxy->m_aabbMin,
                                      proxy->m_aabbMax))
      return false;
  }
  for (const ColliderState::Found& f : trigger.quietFound)
    found_.push_back({f.key, trigger.owner, f.other});
  trigger.quietStep = step_;
  return true;
}

void TriggerContacts::Update(btCollisionWorld& world, const std::vector<ColliderState*>& colliders,
                             const std::vector<const btCollisionObject*>& movers,
                             const LayerFilter& layers, uint64_t shapeEpoch, uint64_t stillEpoch) {
  ++step_;
  shapeEpoch_ = shapeEpoch;
  stillEpoch_ = stillEpoch;
  found_.clear();
  // Roles change, and colliders come and go, only with the shape epoch.
  if (triggersEpoch_ != shapeEpoch) {
    triggers_.clear();
    for (ColliderState* s : colliders)
      if (s->role == ColliderRole::Trigger) triggers_.push_back(s);
    // In the order of their keys, so that what they find mostly comes
    // out sorted already.
    std::sort(triggers_.begin(), triggers_.end(),
              [](const ColliderState* a, const ColliderState* b) { return a->serial < b->serial; });
    triggersEpoch_ = shapeEpoch;
  }
  for (ColliderState* s : triggers_)
    if (!RepeatQuiet(*s, movers)) FindOverlaps(world, *s, movers, layers);
  const auto byKey = [](const Pair& a, const Pair& b) { return a.key < b.key; };
  if (!std::is_sorted(found_.begin(), found_.end(), byKey))
    std::sort(found_.begin(), found_.end(), byKey);
  found_.erase(std::unique(found_.begin(), found_.end(),
                           [](const Pair& a, const Pair& b) { return a.key == b.key; }),
               found_.end());
  QueueChanges();
  touching_.swap(found_);
  Deliver();
}

bool TriggerContacts::FindCandidates(btCollisionWorld& world, ColliderState& trigger,
                                     const btVector3& low, const btVector3& high,
                                     const std::vector<const btCollisionObject*>& movers) {
  candidates_.clear();
  std::vector<const btCollisionObject*>& still = trigger.stillNeighbours;
  if (trigger.neighboursEpoch != stillEpoch_ || trigger.neighboursLow != low ||
      trigger.neighboursHigh != high) {
    // Asked again only when the trigger or a still collider changed: the
    // query walks the whole broadphase, and most triggers rest among
    // ground tiles that never move.
    CandidateCollector collect(candidates_);
    world.getBroadphase()->aabbTest(low, high, collect);
    still.clear();
    for (const btCollisionObject* c : candidates_)
      if (!btRigidBody::upcast(c) && c->getActivationState() == ISLAND_SLEEPING) still.push_back(c);
    trigger.neighboursEpoch = stillEpoch_;
    trigger.neighboursLow = low;
    trigger.neighboursHigh = high;
    candidates_.clear();
  }
  candidates_.insert(candidates_.end(), still.begin(), still.end());
  // A mover's broadphase bounds are where it is now (the step and the sync
  // refresh them). Missing a mover whose widened tree box alone meets the
  // trigger changes nothing: it is too far off to touch.
  bool moversMet = false;
  for (const btCollisionObject* m : movers) {
    const btBroadphaseProxy* proxy = m->getBroadphaseHandle();
    if (proxy && TestAabbAgainstAabb2(low, high, proxy->m_aabbMin, proxy->m_aabbMax)) {
      candidates_.push_back(m);
      moversMet = true;
    }
  }
  return moversMet;
}

void TriggerContacts::FindOverlaps(btCollisionWorld& world, ColliderState& trigger,
                                   const std::vector<const btCollisionObject*>& movers,
                                   const LayerFilter& layers) {
  // Bounds only for a trigger that was placed again or whose shape may
  // have changed.
  const bool boundsKept =
      trigger.boundsShapeEpoch == shapeEpoch_ && trigger.boundsPlacement == trigger.placements;
  if (!boundsKept) {
    trigger.shape->getAabb(trigger.object.getWorldTransform(), trigger.boundsLow, trigger.boundsHigh);
    trigger.boundsPlacement = trigger.placements;
    trigger.boundsShapeEpoch = shapeEpoch_;
  }
  const btVector3 low = trigger.boundsLow, high = trigger.boundsHigh;
  const bool moversMet = FindCandidates(world, trigger, low, high, movers);

  const size_t foundBefore = found_.size();
  const int layer = trigger.owner->Object().layer;
  for (const btCollisionObject* candidate : candidates_) {
    if (!layers.Collide(layer, candidate->getUserIndex())) continue;
    const TriggerMemo& memo = Overlap(world, trigger, *candidate);
    // A neighbour with more parts than a memo holds keeps its fresh hits.
    const bool kept = memo.hitCount >= 0;
    const size_t count = kept ? static_cast<size_t>(memo.hitCount) : hits_.size();
    for (size_t h = 0; h < count; ++h) {
      const ColliderState* other = kept ? memo.hits[h] : hits_[h];
      if (&other->owner->Object() == &trigger.owner->Object()) continue;
      found_.push_back({KeyOf(trigger, *other), trigger.owner, other->owner});
    }
  }
  // Neighbours that left the trigger's bounds are forgotten.
  std::erase_if(trigger.memo, [&](const TriggerMemo& m) { return m.step != step_; });
  trigger.quietFound.clear();
  trigger.quietStep = 0;
  if (moversMet) return;
  for (size_t i = foundBefore; i < found_.size(); ++i)
    trigger.quietFound.push_back({found_[i].key, found_[i].other});
  trigger.quietStep = step_;
  trigger.quietShapeEpoch = shapeEpoch_;
  trigger.quietStillEpoch = stillEpoch_;
  trigger.quietLayer = layer;
}

const TriggerMemo& TriggerContacts::Overlap(btCollisionWorld& world, ColliderState& trigger,
                                            const btCollisionObject& candidate) {
  const btTransform& triggerPose = trigger.object.getWorldTransform();
  const btTransform& candidatePose = candidate.getWorldTransform();
  TriggerMemo* memo = nullptr;
  for (TriggerMemo& m : trigger.memo)
    if (m.candidate == &candidate) memo = &m;
  if (!memo) {
    memo = &trigger.memo.emplace_back();
    memo->candidate = &candidate;
  }
  memo->step = step_;
  if (memo->hitCount >= 0 && memo->shapeEpoch == shapeEpoch_ &&
      SamePose(memo->triggerPose, triggerPose) && SamePose(memo->candidatePose, candidatePose))
    return *memo;
  hits_.clear();
  OverlapCollector overlap(trigger.object, hits_);
  world.contactPairTest(&trigger.object, const_cast<btCollisionObject*>(&candidate), overlap);
  memo->triggerPose = triggerPose;
  memo->candidatePose = candidatePose;
  memo->shapeEpoch = shapeEpoch_;
  memo->hitCount = -1;  // too many to hold: tested again next step
  if (hits_.size() > static_cast<size_t>(TriggerMemo::kMaxHits)) return *memo;
  memo->hitCount = 0;
  for (const ColliderState* hit : hits_) memo->hits[memo->hitCount++] = hit;
  return *memo;
}

void TriggerContacts::QueueChanges() {
  // Until something is queued that may run a handler, nothing can give a
  // side a use for a stay before it would go out: a stay that neither side
  // hears now is left out of the queue (most steps, all of them are).
  bool handlersAhead = !queue_.empty();
  // A trigger's contacts come one after another: its side is asked once.
  const Collider* lastTrigger = nullptr;
  bool lastTriggerHears = false;
  size_t i = 0, j = 0;
  while (i < touching_.size() || j < found_.size()) {
    if (j == found_.size() || (i < touching_.size() && touching_[i].key < found_[j].key)) {
      Queue(TriggerPhase::Exit, touching_[i++]);
      handlersAhead = true;
    } else if (i == touching_.size() || found_[j].key < touching_[i].key) {
      Queue(TriggerPhase::Enter, found_[j++]);
      handlersAhead = true;
    } else {
      const Pair& pair = found_[j++];
      ++i;
      if (!handlersAhead) {
        if (pair.trigger != lastTrigger) {
          lastTrigger = pair.trigger;
          lastTriggerHears = HearsStay(pair.trigger);
        }
        if (!lastTriggerHears && !HearsStay(pair.other)) continue;
      }
      Queue(TriggerPhase::Stay, pair);
      handlersAhead = true;
    }
  }
}

void TriggerContacts::Queue(TriggerPhase phase, const Pair& pair) {
  queue_.push_back(
      {phase, pair.key, Ref<Collider>(pair.trigger), Ref<Collider>(pair.other), false});
}

void TriggerContacts::Forget(const Collider& collider) {
  for (const Pair& p : touching_) {
    if (p.trigger != &collider && p.other != &collider) continue;
    // Listeners that never heard the Enter hear no Exit either.
    if (!CancelPending(p.key)) Queue(TriggerPhase::Exit, p);
  }
  std::erase_if(touching_,
                [&](const Pair& p) { return p.trigger == &collider || p.other == &collider; });
  Deliver();
}

bool TriggerContacts::CancelPending(uint64_t key) {
  bool enterCancelled = false;
  for (size_t i = next_; i < queue_.size(); ++i) {
    Pending& p = queue_[i];
    if (p.cancelled || p.key != key) continue;
    p.cancelled = true;
    enterCancelled = enterCancelled || p.phase == TriggerPhase::Enter;
  }
  return enterCancelled;
}

void TriggerContacts::Deliver() {
  if (delivering_) return;  // the running pass reaches what was queued
  delivering_ = true;
  while (next_ < queue_.size()) {
    const Pending p = queue_[next_++];
    if (p.cancelled || silent_) continue;
    // Asked as it comes up, not when queued: an earlier handler in this
    // pass may have given either side a use for it. Nothing on a side
    // that hears no stay runs, so neither side can change the other's.
    if (p.phase == TriggerPhase::Stay && !HearsStay(p.trigger.Get()) && !HearsStay(p.other.Get()))
      continue;
    Notify(p.phase, p.trigger, p.other);
    Notify(p.phase, p.other, p.trigger);
  }
  queue_.clear();
  next_ = 0;
  delivering_ = false;
}

}  // namespace sky
