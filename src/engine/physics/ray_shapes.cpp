// Exact ray tests: slabs for boxes, the quadratic for spheres, and a
// capsule as its side plus its two end spheres.
#include "engine/physics/ray_shapes.h"

#include <algorithm>
#include <cmath>

namespace sky {
namespace {

// A ray is moved into the shape's own frame, met there by one closed-form test, and the local hit
// is turned back into a world normal with its distance unchanged. Each test gives nothing for a
// start inside its shape, and the capsule test reuses the sphere test for its ends. The direction
// must have unit length, since the sphere's quadratic leaves out the squared-length factor.
constexpr float kParallel = 1e-12f;

struct LocalHit {
  float t;
  btVector3 normal;
};

std::optional<LocalHit> HitBox(const btVector3& half, const btVector3& o, const btVector3& d,
                               float maxT) {
  if (std::abs(o.x()) < half.x() && std::abs(o.y()) < half.y() && std::abs(o.z()) < half.z())
    return std::nullopt;  // starts inside
  float nearT = 0.0f, farT = maxT;
  int nearAxis = -1;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces would divide by almost zero. It misses if it runs
    // outside them; otherwise this axis sets no limit.
    if (std::abs(d[i]) < kParallel) {
      if (std::abs(o[i]) > half[i]) return std::nullopt;
      continue;
    }
    float t1 = (-half[i] - o[i]) / d[i];
    float t2 = (half[i] - o[i]) / d[i];
    if (t1 > t2) std::swap(t1, t2);
    // With >=, a start on a face going in (t1 = 0) still records its axis; with > it would be
    // dropped below.
    if (t1 >= nearT) {
      nearT = t1;
      nearAxis = i;
    }
    farT = std::min(farT, t2);
    if (nearT > farT) return std::nullopt;
  }
  // For half 1, o.x = 1 and d.x = 1, t1 = -2 and t2 = 0: the range is not empty, yet no face was
  // entered.
  if (nearAxis < 0) return std::nullopt;  // only on the surface, going out
  btVector3 n(0.0f, 0.0f, 0.0f);
  n[nearAxis] = d[nearAxis] > 0.0f ? -1.0f : 1.0f;
  return LocalHit{nearT, n};
}

std::optional<LocalHit> HitSphere(const btVector3& centre, float r, const btVector3& o,
                                  const btVector3& d, float maxT) {
  const btVector3 m = o - centre;
  const float b = m.dot(d);
  const float c = m.length2() - r * r;
  if (c < 0.0f || (c == 0.0f && b >= 0.0f)) return std::nullopt;  // inside, or leaving
  const float disc = b * b - c;
  if (disc < 0.0f) return std::nullopt;
  // The smaller root is the entry. For r = 1, a start 3 from the centre and heading at it, b = -3,
  // c = 8, disc = 1 and t = 2.
  const float t = -b - std::sqrt(disc);
  if (t < 0.0f || t > maxT) return std::nullopt;
  return LocalHit{t, (m + d * t) / r};
}

float SegmentDistance2(const btVector3& p, float halfHeight) {
  const float y = std::clamp(p.y(), -halfHeight, halfHeight);
  return (p - btVector3(0.0f, y, 0.0f)).length2();
}

std::optional<LocalHit> HitCapsule(float r, float hh, const btVector3& o, const btVector3& d,
                                   float maxT) {
  if (SegmentDistance2(o, hh) < r * r) return std::nullopt;  // starts inside
  std::optional<LocalHit> best;
  const auto keep = [&](const std::optional<LocalHit>& h) {
    if (h && (!best || h->t < best->t)) best = h;
  };
  keep(HitSphere(btVector3(0.0f, hh, 0.0f), r, o, d, maxT));
  keep(HitSphere(btVector3(0.0f, -hh, 0.0f), r, o, d, maxT));
  // The side: the ray against the infinite cylinder, kept between the ends.
  const float a = d.x() * d.x() + d.z() * d.z();
  // Here a is the squared sideways length of d. A ray along the axis can enter only through an end
  // sphere.
  if (a > kParallel) {
    const float b = o.x() * d.x() + o.z() * d.z();
    const float c = o.x() * o.x() + o.z() * o.z() - r * r;
    const float disc = b * b - a * c;
    if (disc >= 0.0f) {
      const float t = (-b - std::sqrt(disc)) / a;
      const btVector3 p = o + d * t;
      // Beyond the ends the cylinder is not part of the capsule, and the spheres answer there. A
      // start within the endless cylinder has a negative t here.
      if (t >= 0.0f && t <= maxT && std::abs(p.y()) <= hh)
        keep(LocalHit{t, btVector3(p.x(), 0.0f, p.z()) / r});
    }
  }
  return best;
}

}  // namespace

std::optional<ShapeHit> RayHitsShape(const btCollisionShape& shape, const btTransform& pose,
                                     const btVector3& origin, const btVector3& direction,
                                     float maxDistance) {
  // In the shape's own frame: rotations keep lengths, so distances carry over.
  const btMatrix3x3& basis = pose.getBasis();
  // The transpose undoes a rotation, so the basis must hold no scale. The direction is only
  // turned, never shifted.
  const btVector3 o = basis.transpose() * (origin - pose.getOrigin());
  const btVector3 d = basis.transpose() * direction;
  std::optional<LocalHit> hit;
  switch (shape.getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      hit = HitBox(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), o, d,
                   maxDistance);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      hit = HitSphere(btVector3(0.0f, 0.0f, 0.0f),
                      static_cast<const btSphereShape&>(shape).getRadius(), o, d, maxDistance);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      const auto& capsule = static_cast<const btCapsuleShape&>(shape);
      // HitCapsule takes the axis to be local y, and the half height to leave out the round ends.
      hit = HitCapsule(capsule.getRadius(), capsule.getHalfHeight(), o, d, maxDistance);
      break;
    }
    default:
      break;
  }
  if (!hit) return std::nullopt;
  return ShapeHit{hit->t, (basis * hit->normal).normalized()};
}

}  // namespace sky
