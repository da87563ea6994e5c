// LookAtTarget: the per-step turn towards the target.
#include "camera/look_at_target.h"

#include <glm/geometric.hpp>

namespace sky {
namespace {
// Closer than this there is no direction to face.
constexpr float kCoincident = 1e-5f;
}  // namespace

void LookAtTarget::Describe(Schema<LookAtTarget>& s) { s.Field("target", &LookAtTarget::target); }

void LookAtTarget::OnPhysicsStep() {
  const SceneObject* t = target.Get();
  if (!t) return;
  const glm::vec3 aim = t->GetTransform().Position();
  Transform& self = GetTransform();
  // On top of the target any rotation is as good as another: keep the one
  // we have rather than turning to an arbitrary one.
  if (glm::length(aim - self.Position()) < kCoincident) return;
  self.LookAt(aim, glm::vec3(0.0f, 1.0f, 0.0f));
}

SKY_COMPONENT(LookAtTarget)

}  // namespace sky
