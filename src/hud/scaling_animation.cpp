// ScalingAnimation: staggered eased scale-ins with start and end events.
#include "hud/scaling_animation.h"

#include "platform/time.h"
#include "util/orvel_utilities.h"

namespace sky {

// Scale() starts a routine that raises OnScaleStart, eases the listed objects one after another to
// targetScale, and raises OnScaleComplete after the last delay. With three objects and the default
// times that is about 0.9 seconds: three times 0.2 plus 0.1.
SKY_COMPONENT(ScalingAnimation)

void ScalingAnimation::Describe(Schema<ScalingAnimation>& s) {
  s.Field("transforms", &ScalingAnimation::transforms);
  s.Field("startScale", &ScalingAnimation::startScale);
  s.Field("targetScale", &ScalingAnimation::targetScale);
  s.Field("scaleDuration", &ScalingAnimation::scaleDuration).NonNegative();
  s.Field("delayBetweenTransforms", &ScalingAnimation::delayBetweenTransforms).NonNegative();
  s.Field("motionType", &ScalingAnimation::motionType);
  s.Field("OnScaleStart", &ScalingAnimation::OnScaleStart);
  s.Field("OnScaleComplete", &ScalingAnimation::OnScaleComplete);
  s.Method("Scale", &ScalingAnimation::Scale);
}

void ScalingAnimation::Scale() { Run(C_Scaling()); }

Routine ScalingAnimation::C_Scaling() {
  OnScaleStart.Raise();
  // Objects wait at whatever scale they have until their turn comes.
  for (size_t i = 0; i < transforms.size(); ++i) {
    const double start = clock::Now();
    const float d = scaleDuration;
    while (clock::Now() < start + d) {
      // A duration of 0 skips the loop, so d is above 0 here.
      const auto t = static_cast<float>((clock::Now() - start) / d);
      const float e = EaseValue(t, motionType.MotionType, motionType.easingEquationsParameters);
      if (SceneObject* o = transforms[i].Get())
        o->GetTransform().SetLocalScale(startScale + e * (targetScale - startScale));
      co_await NextFrame{};
    }
    // The loop ends without a write at t = 1, so the exact target is set here.
    if (SceneObject* o = transforms[i].Get()) o->GetTransform().SetLocalScale(targetScale);
    // An entry whose object is gone still takes up its duration and delay.
    co_await OrvelUtilities::GetWaitForSeconds(delayBetweenTransforms);
  }
  OnScaleComplete.Raise();
}

}  // namespace sky
