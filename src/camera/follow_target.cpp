// FollowTarget: the pose copy at the chosen update point.
#include "camera/follow_target.h"

namespace sky {

// Keeps its object on the target through one shared copy routine. All the update handlers can
// reach it, but each first compares updateMode with its own value, so a single setting decides
// when the copy runs and the other handlers do nothing. Position is part of each copy; rotation
// depends on the flags.
void FollowTarget::Describe(Schema<FollowTarget>& s) {
  s.Field("target", &FollowTarget::target);
  s.Field("updateMode", &FollowTarget::updateMode);
  s.Field("followRotation", &FollowTarget::followRotation);
  s.Field("customRotation", &FollowTarget::customRotation);
  s.Field("followXRotation", &FollowTarget::followXRotation);
  s.Field("followYRotation", &FollowTarget::followYRotation);
  s.Field("followZRotation", &FollowTarget::followZRotation);
}

void FollowTarget::OnFrame() {
  if (updateMode == UpdateMode::PerFrame) CopyTarget();
}

void FollowTarget::OnPhysicsStep() {
  if (updateMode == UpdateMode::PerPhysicsStep) CopyTarget();
}

void FollowTarget::OnLateFrame() {
  if (updateMode == UpdateMode::AfterFrame) CopyTarget();
}

void FollowTarget::CopyTarget() {
  // A target destroyed during play leaves the object where it last was.
  const SceneObject* t = target.Get();
  if (!t) return;
  const Transform& from = t->GetTransform();
  Transform& self = GetTransform();
  self.SetPosition(from.Position());
  if (followRotation) {
    self.SetRotation(from.Rotation());
    return;
  }
  if (!customRotation) return;
  const glm::vec3 theirs = from.EulerAngles();
  // Starts from the object's own angles so that an axis whose flag is off keeps its value: with
  // only followYRotation set, own (10, 20, 30) and theirs (40, 50, 60) give (10, 50, 30).
  glm::vec3 angles = self.EulerAngles();
  if (followXRotation) angles.x = theirs.x;
  if (followYRotation) angles.y = theirs.y;
  if (followZRotation) angles.z = theirs.z;
  self.SetEulerAngles(angles);
}

SKY_COMPONENT(FollowTarget)

}  // namespace sky
