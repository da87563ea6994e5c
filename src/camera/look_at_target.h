// LookAtTarget: keeps the object's forward axis on a target, world up as up.
#pragma once

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class LookAtTarget : public Component {
 public:
  Ref<SceneObject> target;

  static void Describe(Schema<LookAtTarget>& s);

  void OnPhysicsStep() override;
};

}  // namespace sky
