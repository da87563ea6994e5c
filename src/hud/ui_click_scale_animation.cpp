// UIClickScaleAnimation: a button's press punch.
#include "hud/ui_click_scale_animation.h"

#include "feedback/ui_scaler.h"

namespace sky {

// Plays a scale punch on its own transform, towards targetScale and back to the scale recorded in
// OnBegin.
SKY_COMPONENT(UIClickScaleAnimation)

void UIClickScaleAnimation::Describe(Schema<UIClickScaleAnimation>& s) {
  s.Field("targetScale", &UIClickScaleAnimation::targetScale);
  s.Field("duration", &UIClickScaleAnimation::duration).NonNegative();
  s.Method("Animate", &UIClickScaleAnimation::Animate);
}

void UIClickScaleAnimation::OnBegin() { initialScale = GetTransform().LocalScale(); }

void UIClickScaleAnimation::Animate() {
  if (!Object().ActiveInHierarchy()) return;
  // Two punches at once would both write the scale. Returning to initialScale, not the current
  // scale, keeps quick presses from shifting the resting size.
  Stop(animatingEnumerator);
  animatingEnumerator = Run(C_PunchScale(GetTransform(), targetScale, initialScale, duration));
}

}  // namespace sky
