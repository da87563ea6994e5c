// FollowHeadroom: lifts the view's damped height when its target gets too
// far above it.
#include "camera/follow_headroom.h"

namespace sky {

SKY_COMPONENT(FollowHeadroom)

void FollowHeadroom::Describe(Schema<FollowHeadroom>& s) {
  s.Field("headroom", &FollowHeadroom::headroom).NonNegative();
}

void FollowHeadroom::OnLateFrame() {
  const VirtualCamera* view = Object().Get<VirtualCamera>();
  const SceneObject* target = view ? view->follow.Get() : nullptr;
  if (!target) return;
  Transform& t = GetTransform();
  glm::vec3 position = t.Position();
  const float lowest = target->GetTransform().Position().y + view->followOffset.y - headroom;
  if (position.y >= lowest) return;
  position.y = lowest;
  t.SetPosition(position);
}

}  // namespace sky
