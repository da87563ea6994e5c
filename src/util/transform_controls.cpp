// TransformControls: the run-time transform operations.
#include "util/transform_controls.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/log.h"

namespace sky {

// Lets an object be re-parented or snapped to another through methods registered by name. The
// parenting methods share one helper and the snapping methods another; each helper logs a bad
// reference under the calling method's name and reports failure, after which the caller changes
// nothing more.
void TransformControls::Describe(Schema<TransformControls>& s) {
  s.Method("SetParent", &TransformControls::SetParent);
  s.Method("SetParentAndResetTransform", &TransformControls::SetParentAndResetTransform);
  s.Method("SetPositionToTarget", &TransformControls::SetPositionToTarget);
  s.Method("SetPositionAndRotationToTarget", &TransformControls::SetPositionAndRotationToTarget);
}

// True only when the object really moved, so a caller can hold back steps that make sense only
// under the new parent.
bool TransformControls::Reparent(const Ref<SceneObject>& parent, const char* operation) {
  // An unset reference means the scene root; one whose object is gone is a
  // mistake, not a request to unparent.
  if (parent.index != 0 && !parent) {
    log::Error("TransformControls.{} on \"{}\": the new parent was destroyed", operation,
               Object().name);
    return false;
  }
  // SceneObject::SetParent refuses a cycle with an error line of its own.
  return Object().SetParent(parent.Get(), true);
}

// Get() gives null for an unset and for a destroyed target alike, so both are errors here, whereas
// Reparent accepts an unset parent.
SceneObject* TransformControls::TargetOrError(const Ref<SceneObject>& target,
                                              const char* operation) const {
  SceneObject* t = target.Get();
  if (!t)
    log::Error("TransformControls.{} on \"{}\": the target is empty or destroyed", operation,
               Object().name);
  return t;
}

void TransformControls::SetParent(Ref<SceneObject> parent) { Reparent(parent, "SetParent"); }

void TransformControls::SetParentAndResetTransform(Ref<SceneObject> parent) {
  // After a refusal the object still hangs under its old parent, and zeroing the local pose would
  // make it jump to that parent's origin.
  if (!Reparent(parent, "SetParentAndResetTransform")) return;
  Transform& t = GetTransform();
  t.SetLocalPosition(glm::vec3(0.0f));
  // glm::quat takes w first, so this is the identity.
  t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void TransformControls::SetPositionToTarget(Ref<SceneObject> target) {
  if (SceneObject* t = TargetOrError(target, "SetPositionToTarget"))
    GetTransform().SetPosition(t->GetTransform().Position());
}

void TransformControls::SetPositionAndRotationToTarget(Ref<SceneObject> target) {
  SceneObject* t = TargetOrError(target, "SetPositionAndRotationToTarget");
  if (!t) return;
  GetTransform().SetPosition(t->GetTransform().Position());
  GetTransform().SetRotation(t->GetTransform().Rotation());
}

SKY_COMPONENT(TransformControls)

}  // namespace sky
