// UIScaler, and the punch routine it shares with the click animation.
#include "feedback/ui_scaler.h"

#include <algorithm>
#include <glm/common.hpp>

#include "platform/time.h"

namespace sky {

SKY_COMPONENT(UIScaler)

void UIScaler::Describe(Schema<UIScaler>& s) {
  s.Field("targetScale", &UIScaler::targetScale);
  s.Field("animationDuration", &UIScaler::animationDuration).NonNegative();
  s.Method("Animate", &UIScaler::Animate);
}

namespace {

// Moves the scale from where it is to `to` over h seconds.
Routine C_ScaleTowards(Transform& transform, glm::vec3 to, float h) {
  const double start = clock::Now();
  const glm::vec3 from = transform.LocalScale();
  while (clock::Now() < start + h) {
    const auto t = static_cast<float>((clock::Now() - start) / h);
    transform.SetLocalScale(glm::mix(from, to, std::clamp(t, 0.0f, 1.0f)));
    co_await NextFrame{};
  }
  transform.SetLocalScale(to);
}

}  // namespace

Routine C_PunchScale(Transform& transform, glm::vec3 peak, glm::vec3 rest, float duration) {
  const float h = duration * 0.5f;
  // A restarted punch starts from wherever the previous one left the scale.
  co_await C_ScaleTowards(transform, peak, h);
  co_await C_ScaleTowards(transform, rest, h);
}

void UIScaler::OnBegin() { initialScale = GetTransform().LocalScale(); }

void UIScaler::Animate() {
  Stop(scalingEnumerator);
  scalingEnumerator =
      Run(C_PunchScale(GetTransform(), targetScale, initialScale, animationDuration));
}

}  // namespace sky
