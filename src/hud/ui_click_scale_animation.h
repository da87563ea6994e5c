// UIClickScaleAnimation: the punch a button gives when it is pressed.
#pragma once

#include <glm/vec3.hpp>

#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class UIClickScaleAnimation : public Component {
 public:
  // Local scale at the peak of the punch.
  glm::vec3 targetScale{0.9f, 0.9f, 0.9f};
  // Seconds for the whole punch, out and back.
  float duration = 0.15f;
  RoutineHandle animatingEnumerator;
  // Local scale the punch returns to, recorded when the component starts.
  glm::vec3 initialScale{1.0f, 1.0f, 1.0f};

  // Starts or restarts the punch; does nothing on an inactive object.
  void Animate();

  void OnBegin() override;

  static void Describe(Schema<UIClickScaleAnimation>& s);
};

}  // namespace sky
