// MotionTrail: recording its object's path, expiring old points, and the
// width and colour of each point for the renderer.
#include <glm/geometric.hpp>

#include <algorithm>

#include "engine/particles/effects_system.h"

namespace sky {

void MotionTrail::Describe(Schema<MotionTrail>& s) {
  s.Field("lifetime", &MotionTrail::lifetime).Positive();
  s.Field("startWidth", &MotionTrail::startWidth).NonNegative();
  s.Field("endWidth", &MotionTrail::endWidth).NonNegative();
  s.Field("startColour", &MotionTrail::startColour);
  s.Field("endColour", &MotionTrail::endColour);
  s.Field("minDistance", &MotionTrail::minDistance).NonNegative();
  s.Field("maxPoints", &MotionTrail::maxPoints).Range(2.0f, 1000.0f);
  s.Field("emitting", &MotionTrail::emitting);
  s.Method("SetEmitting", &MotionTrail::SetEmitting);
  s.Method("Clear", &MotionTrail::Clear);
}

SKY_COMPONENT(MotionTrail)

// Sized when the scene is built, so that a trail first switched on in the
// middle of a round (a streak's) records without asking the heap; one given
// more points than the default grows once, at its first enable.
MotionTrail::MotionTrail() { points_.reserve(Capacity()); }

void MotionTrail::OnEnabled() {
  points_.reserve(Capacity());
  EffectsSystem::Get().Add(this);
}

void MotionTrail::OnDisabled() {
  // A trail switched back on elsewhere must not streak from where it was.
  Clear();
  if (EffectsSystem* effects = EffectsSystem::Find()) effects->Remove(this);
}

void MotionTrail::Clear() {
  points_.clear();
  headLive_ = false;
}

void MotionTrail::Record(float dt) {
  for (TrailPoint& p : points_) p.age += dt;
  // The oldest points are at the front.
  const auto alive = std::find_if(points_.begin(), points_.end(),
                                  [this](const TrailPoint& p) { return p.age < lifetime; });
  points_.erase(points_.begin(), alive);
  if (points_.empty()) headLive_ = false;

  if (!emitting) {
    headLive_ = false;
  } else {
    const glm::vec3 here = GetTransform().Position();
    const size_t n = points_.size();
    // A lone head stays alone while the object stands still; otherwise it
    // follows until it is minDistance from the last fixed point.
    const bool follow = n >= 2 ? glm::distance(points_[n - 2].position, here) < minDistance
                               : n == 1 && points_[0].position == here;
    if (headLive_ && follow) {
      points_.back().position = here;
      points_.back().age = 0.0f;
    } else {
      // The head stays where it was last frame as a fixed point, and a new
      // head starts at the object.
      if (n >= Capacity()) points_.erase(points_.begin());
      points_.push_back({here, 0.0f, 0.0f, Colour(1.0f)});
      headLive_ = true;
    }
  }
  unshaded_ = true;
}

void MotionTrail::ShadeAll() const {
  for (TrailPoint& p : points_) Shade(p);
  unshaded_ = false;
}

size_t MotionTrail::Capacity() const { return static_cast<size_t>(std::clamp(maxPoints, 2, 1000)); }

void MotionTrail::Shade(TrailPoint& point) const {
  const float t = lifetime > 0.0f ? std::clamp(point.age / lifetime, 0.0f, 1.0f) : 1.0f;
  point.width = startWidth + (endWidth - startWidth) * t;
  point.colour = glm::mix(startColour, endColour, t);
}

}  // namespace sky
