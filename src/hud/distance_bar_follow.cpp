// Following a target along x on the ground below it.
#include "hud/distance_bar_follow.h"

#include "platform/physics.h"

namespace sky {

SKY_COMPONENT(DistanceBarFollow)

void DistanceBarFollow::Describe(Schema<DistanceBarFollow>& s) {
  s.Field("groundLayer", &DistanceBarFollow::groundLayer);
  s.Field("target", &DistanceBarFollow::target);
  s.Field("yOffset", &DistanceBarFollow::yOffset);
}

void DistanceBarFollow::OnFrame() {
  const glm::vec3 from = target->GetTransform().Position();
  // Over a gap the marker keeps its last place.
  const auto hit = physics::RayCast(from, {0.0f, -1.0f, 0.0f}, 1000.0f, groundLayer);
  if (!hit) return;
  Transform& self = GetTransform();
  self.SetPosition({from.x, hit->point.y + yOffset, self.Position().z});
}

}  // namespace sky
