// Follow: the per-frame position copy.
#include "camera/follow.h"

namespace sky {

void Follow::Describe(Schema<Follow>& s) {
  s.Field("target", &Follow::target);
  s.Field("horizontal", &Follow::horizontal);
  s.Field("vertical", &Follow::vertical);
}

void Follow::OnFrame() {
  // A target destroyed during play (a ball knocked away) leaves the object
  // where it last was.
  const SceneObject* t = target.Get();
  if (!t || (!horizontal && !vertical)) return;
  const glm::vec3 to = t->GetTransform().Position();
  Transform& self = GetTransform();
  if (horizontal && vertical) {
    self.SetPosition(to);
    return;
  }
  glm::vec3 p = self.Position();
  // "Horizontal" is the level's running axis, x; z is copied only with both.
  if (horizontal) p.x = to.x;
  if (vertical) p.y = to.y;
  self.SetPosition(p);
}

SKY_COMPONENT(Follow)

}  // namespace sky
