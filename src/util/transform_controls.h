// TransformControls: re-parenting and snapping as targets of wired events.
#pragma once

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class TransformControls : public Component {
 public:
  static void Describe(Schema<TransformControls>& s);

  // Moves this object under `parent` (an unset reference: to the scene
  // root; a destroyed one is refused), keeping its world position, rotation and scale. A parent
  // that is this object or one of its descendants is refused with an error line.
  void SetParent(Ref<SceneObject> parent);
  // SetParent, then local position (0, 0, 0) and local rotation identity;
  // the local scale keeps the value the re-parenting gave it.
  void SetParentAndResetTransform(Ref<SceneObject> parent);
  void SetPositionToTarget(Ref<SceneObject> target);
  void SetPositionAndRotationToTarget(Ref<SceneObject> target);

 private:
  bool Reparent(const Ref<SceneObject>& parent, const char* operation);
  SceneObject* TargetOrError(const Ref<SceneObject>& target, const char* operation) const;
};

}  // namespace sky
