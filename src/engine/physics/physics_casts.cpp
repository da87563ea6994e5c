// Ray and line casts against the solid colliders, and gravity.
#include <cmath>

#include "engine/physics/physics_world.h"
#include "engine/physics/ray_shapes.h"

namespace sky {
namespace {

// Walks the broadphase entries along the ray and keeps the closest exact
// hit on a collider in the mask. Closer hits shorten the walk.
struct ClosestInMask : btBroadphaseRayCallback {
  // Fills in the inverse direction, signs and length that Bullet's tree walk reads from its
  // callback. The two ends must differ, since the direction is normalised.
  ClosestInMask(const btVector3& from, const btVector3& to, LayerMask m)
      : origin(from), direction((to - from).normalized()), mask(m) {
    for (int i = 0; i < 3; ++i) {
      // An axis the ray does not move along would divide by zero, so a huge value stands in.
      m_rayDirectionInverse[i] =
          direction[i] == 0.0f ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0f) / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    // The direction has length 1, so this is the segment's length: 5 from the origin to (0, 0, 5).
    m_lambda_max = direction.dot(to - from);
  }

  // Returning true keeps the walk going whatever was found; it is the shrinking m_lambda_max that
  // prunes it.
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!mask.Contains(object->getUserIndex())) return true;
    const btRigidBody* rigid = btRigidBody::upcast(object);
    // The user pointer's type depends on the object: a ColliderState for a lone collider, a
    // BodyState for a rigid body.
    if (!rigid) {
      Test(*static_cast<ColliderState*>(object->getUserPointer()), object->getWorldTransform());
      return true;
    }
    const auto& body = *static_cast<const BodyState*>(rigid->getUserPointer());
    // A compound can be left over from when the body had more parts, so it counts only while it is
    // the current shape.
    const auto* compound = body.compound && rigid->getCollisionShape() == body.compound.get()
                               ? body.compound.get()
                               : nullptr;
    for (size_t i = 0; i < body.parts.size(); ++i) {
      const btTransform local =
          compound ? compound->getChildTransform(static_cast<int>(i)) : btTransform::getIdentity();
      Test(*body.parts[i], rigid->getWorldTransform() * local);
    }
    return true;
  }

  void Test(const ColliderState& collider, const btTransform& pose) {
    const auto hit = RayHitsShape(*collider.shape, pose, origin, direction, m_lambda_max);
    // At equal distances the hit found first stays.
    if (!hit || (best && hit->distance >= best->distance)) return;
    best = hit;
    bestCollider = &collider;
    m_lambda_max = hit->distance;
  }

  btVector3 origin, direction;
  LayerMask mask;
  std::optional<ShapeHit> best;
  const ColliderState* bestCollider = nullptr;
};

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

std::optional<CastHit> PhysicsWorld::CastSegment(const glm::vec3& from, const glm::vec3& to,
                                                 LayerMask mask) {
  // Brings the Bullet world up to date first, so the cast sees changes made since the last step.
  Sync();
  if (castLog_) castLog_->emplace_back(from, to);
  ClosestInMask closest(ToBt(from), ToBt(to), mask);
  // The broadphase only offers candidates whose boxes the ray may cross; Test decides on the exact
  // shapes.
  broadphase_.rayTest(ToBt(from), ToBt(to), closest);
  if (!closest.best) return std::nullopt;
  CastHit hit;
  hit.distance = closest.best->distance;
  hit.point = from + glm::normalize(to - from) * hit.distance;
  hit.normal = ToGlm(closest.best->normal);
  hit.collider = closest.bestCollider->owner;
  return hit;
}

namespace physics {

std::optional<CastHit> RayCast(const glm::vec3& origin, const glm::vec3& direction,
                               float maxDistance, LayerMask mask) {
  const float length = glm::length(direction);
  // NaN fails the negated comparison and is refused, while an infinite maxDistance passes and is
  // capped below.
  if (!Finite(origin) || !std::isfinite(length) || length <= 0.0f || !(maxDistance > 0.0f))
    return std::nullopt;
  const float reach = std::min(maxDistance, kMaxCastDistance);
  PhysicsWorld* world = PhysicsWorld::Find();
  if (!world) return std::nullopt;
  // The direction may have any length: (0, 0, 2) with a reach of 5 ends 5 units away, not 10.
  return world->CastSegment(origin, origin + direction / length * reach, mask);
}

std::optional<CastHit> LineCast(const glm::vec3& from, const glm::vec3& to, LayerMask mask) {
  const glm::vec3 span = to - from;
  const float length = glm::length(span);
  // A segment of no length has no direction to normalise, so it hits nothing, even inside a
  // collider.
  if (!Finite(from) || !Finite(to) || !(length > 0.0f)) return std::nullopt;
  // An overlong segment keeps its start and direction and loses its far end, so hits beyond the
  // cap are missed.
  const glm::vec3 end = length > kMaxCastDistance ? from + span / length * kMaxCastDistance : to;
  PhysicsWorld* world = PhysicsWorld::Find();
  if (!world) return std::nullopt;
  return world->CastSegment(from, end, mask);
}

glm::vec3 Gravity() { return PhysicsWorld::Get().Gravity(); }

void SetGravity(const glm::vec3& gravity) { PhysicsWorld::Get().SetGravity(gravity); }

}  // namespace physics
}  // namespace sky
