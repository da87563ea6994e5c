// BasketAnimation: the eased swing out, the swing back and the one rest rotation.
#include "flight/basket_animation.h"

#include "platform/log.h"
#include "platform/time.h"
#include "util/rotation_blend.h"

namespace sky {

SKY_COMPONENT(BasketAnimation)

void BasketAnimation::Describe(Schema<BasketAnimation>& s) {
  s.Field("basketRoot", &BasketAnimation::basketRoot);
  s.Field("targetEuler", &BasketAnimation::targetEuler);
  s.Field("inDuration", &BasketAnimation::inDuration).NonNegative();
  s.Field("outDuration", &BasketAnimation::outDuration).NonNegative();
  s.Field("inMotionType", &BasketAnimation::inMotionType);
  s.Field("outMotionType", &BasketAnimation::outMotionType);
  s.Field("onAnimationStart", &BasketAnimation::onAnimationStart);
  s.Method("Animate", &BasketAnimation::Animate);
  s.Command("Animate", &BasketAnimation::Animate);
}


void BasketAnimation::Animate() {
  SceneObject* root = basketRoot.Get();
  if (!root) {
    log::Error("BasketAnimation.Animate on \"{}\": basketRoot is not set", Object().name);
    return;
  }
  if (!IsActiveAndEnabled()) {
    ReportSwingOutsidePlay();
    return;
  }
  // Only a basket at rest gives the rest rotation; one caught mid-swing
  // would make every later swing return somewhere else.
  if (!swinging_) restRotation_ = root->GetTransform().Rotation();
  swinging_ = true;
  onAnimationStart.Raise();
  // After the raise, so that a listener that starts a swing of its own
  // leaves one swing running, not two.
  Stop(animatingEnumerator_);
  animatingEnumerator_ = Run(C_Animating());
}

// The level editor never runs routines, and a whole swing ends where it
// began, so the command writes nothing; it says what the swing would do.
void BasketAnimation::ReportSwingOutsidePlay() const {
  log::Info(
      "BasketAnimation.Animate on \"{}\": swings to ({}, {}, {}) in {} s and back in {} s when "
      "played; the basket ends where it started, so nothing changes here",
      Object().name, targetEuler.x, targetEuler.y, targetEuler.z, inDuration, outDuration);
}

// Disabling ends the routine wherever it was; the basket must not stay
// tilted.
void BasketAnimation::OnDisabled() {
  Stop(animatingEnumerator_);
  if (!swinging_) return;
  swinging_ = false;
  if (SceneObject* root = basketRoot.Get()) root->GetTransform().SetRotation(restRotation_);
}

Routine BasketAnimation::C_Animating() {
  SceneObject* root = basketRoot.Get();
  if (!root) co_return;
  const glm::quat target = glm::quat(glm::radians(targetEuler));
  co_await C_Swinging(root->GetTransform().Rotation(), target, inDuration, inMotionType);
  co_await C_Swinging(target, restRotation_, outDuration, outMotionType);
  swinging_ = false;
}

Routine BasketAnimation::C_Swinging(glm::quat from, glm::quat to, float duration,
                                    const EasingType& easing) {
  const double start = clock::Now();
  while (clock::Now() < start + duration) {
    const auto t = static_cast<float>((clock::Now() - start) / duration);
    const float e = EaseValue(t, easing.MotionType, easing.easingEquationsParameters);
    SceneObject* root = basketRoot.Get();
    if (!root) co_return;
    root->GetTransform().SetRotation(Nlerp(from, to, e));
    co_await NextFrame{};
  }
  if (SceneObject* root = basketRoot.Get()) root->GetTransform().SetRotation(to);
}

}  // namespace sky
