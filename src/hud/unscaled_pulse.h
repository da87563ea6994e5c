// UnscaledPulse: a looping scale and fade on the real clock, for prompts
// that must stay alive while game time is frozen (the tutorial's tap
// prompt). A ripple grows and fades out once per period; a breath swells
// and settles smoothly.
#pragma once

#include <glm/vec3.hpp>

#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class UnscaledPulse : public Component {
 public:
  // Seconds of real time per cycle; above 0.
  float period = 1.0f;
  // Where in the cycle it starts, 0..1, so two ripples can interleave.
  float phase = 0.0f;
  // Grow once and fade out (true), or swell and settle (false).
  bool ripple = false;
  float minScale = 1.0f;
  float maxScale = 1.15f;
  // Optional: the image whose alpha follows the cycle.
  Ref<UIImage> fadeImage;
  float startAlpha = 1.0f;
  float endAlpha = 1.0f;

  void OnEnabled() override;
  void OnFrame() override;

  static void Describe(Schema<UnscaledPulse>& s);

 private:
  void Apply();
  glm::vec3 restScale_{1.0f};
  double startedAt_ = 0.0;
  bool hasRest_ = false;
};

}  // namespace sky
