// FollowTarget: copies a target's position and rotation at a chosen point.
#pragma once

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class FollowTarget : public Component {
 public:
  enum class UpdateMode : int32_t {
    PerFrame = 0,        // in the frame handlers
    PerPhysicsStep = 1,  // in every physics step
    AfterFrame = 2,      // after every frame's updates
  };

  Ref<SceneObject> target;
  UpdateMode updateMode = UpdateMode::PerFrame;
  // Copy the whole world rotation.
  bool followRotation = false;
  // Without followRotation: copy the world Euler angles chosen below.
  bool customRotation = false;
  bool followXRotation = false;
  bool followYRotation = false;
  bool followZRotation = false;

  static void Describe(Schema<FollowTarget>& s);

  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnLateFrame() override;

 private:
  void CopyTarget();
};

}  // namespace sky

SKY_ENUM(sky::FollowTarget::UpdateMode, false,
         {{"PerFrame", 0}, {"PerPhysicsStep", 1}, {"AfterFrame", 2}})
