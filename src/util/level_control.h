// The level order as the pieces below flow/ see it: whether the loaded
// level is the tutorial, and the loading screen's start and end.
// LevelManager (flow/) is the one implementation.
#pragma once

#include "platform/events.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace sky {

class LevelControl : public Component {
 public:
  // The level manager of the persistent root (set when it wakes).
  static inline Ref<LevelControl> Current;

  Event<> OnLoadStart;
  Event<> OnLoadEnd;

  virtual bool IsTutorialLevel() const = 0;
};

}  // namespace sky
