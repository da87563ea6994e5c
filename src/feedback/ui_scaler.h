// UIScaler: a punch of a label's scale out to a peak and back.
#pragma once

#include <glm/vec3.hpp>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class UIScaler : public Component {
 public:
  // Local scale at the peak of the punch.
  glm::vec3 targetScale{1.2f, 1.2f, 1.2f};
  // Seconds for the whole punch, out and back.
  float animationDuration = 0.2f;
  // Local scale the punch returns to, recorded when the component starts.
  glm::vec3 initialScale{1.0f, 1.0f, 1.0f};
  RoutineHandle scalingEnumerator;

  // Starts the punch, or restarts it from the current scale.
  void Animate();

  void OnBegin() override;

  static void Describe(Schema<UIScaler>& s);
};

// The punch both scalers use: from the current scale to `peak` in half the
// duration, then to `rest` in the other half, in scaled time.
Routine C_PunchScale(Transform& transform, glm::vec3 peak, glm::vec3 rest, float duration);

}  // namespace sky
