// ScalingAnimation: an eased scale-in of a list of objects, one at a time.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "util/easing.h"
#include "platform/events.h"
#include "platform/ref.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class ScalingAnimation : public Component {
 public:
  std::vector<Ref<SceneObject>> transforms;
  glm::vec3 startScale{0.0f, 0.0f, 0.0f};
  glm::vec3 targetScale{1.0f, 1.0f, 1.0f};
  // Seconds each object takes.
  float scaleDuration = 0.2f;
  // Seconds after each object, the last one included.
  float delayBetweenTransforms = 0.1f;
  EasingType motionType;
  Event<> OnScaleStart;
  Event<> OnScaleComplete;

  // Starts the sequence; a call while one runs starts another beside it.
  void Scale();

  static void Describe(Schema<ScalingAnimation>& s);

 private:
  Routine C_Scaling();
};

}  // namespace sky
