// Starts an animator on a random state at a random phase, so copies of the
// same prop do not move in step.
#pragma once

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/schema.h"

namespace sky {

class RandomAnimation : public Component {
 public:
  Ref<PartAnimator> animator;
  std::vector<std::string> animationTriggers;

  void OnEnabled() override;

  static void Describe(Schema<RandomAnimation>& s);
};

}  // namespace sky
