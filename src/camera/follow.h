// Follow: copies a target's world position on the chosen axes every frame.
#pragma once

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class Follow : public Component {
 public:
  Ref<SceneObject> target;
  // Copy x (and, with vertical too, the whole position).
  bool horizontal = false;
  // Copy y.
  bool vertical = false;

  static void Describe(Schema<Follow>& s);

  void OnFrame() override;
};

}  // namespace sky
