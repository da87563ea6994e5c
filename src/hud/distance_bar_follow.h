// Keeps a world-space object on the ground below a target.
#pragma once

#include "platform/schema.h"

namespace sky {

class DistanceBarFollow : public Component {
 public:
  LayerMask groundLayer;
  Ref<SceneObject> target;
  // Height above the ground hit point.
  float yOffset = 0.0f;

  void OnFrame() override;

  static void Describe(Schema<DistanceBarFollow>& s);
};

}  // namespace sky
