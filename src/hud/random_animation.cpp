// A random state at a random phase when enabled.
#include "hud/random_animation.h"

#include "platform/random.h"

namespace sky {

SKY_COMPONENT(RandomAnimation)

void RandomAnimation::Describe(Schema<RandomAnimation>& s) {
  // A prop without a state to pick is authored wrongly: say so at load.
  s.Field("animationTriggers", &RandomAnimation::animationTriggers).MinCount(1);
}

void RandomAnimation::OnEnabled() {
  animator = Object().Get<PartAnimator>();
  PartAnimator* a = animator.Get();
  if (!a || animationTriggers.empty()) return;
  const int index = Rand().Range(0, static_cast<int>(animationTriggers.size()));
  a->PlayStateAt(animationTriggers[static_cast<size_t>(index)], -1, Rand().Range(0.0f, 1.0f));
}

}  // namespace sky
