// The running round as the pieces of a level see it: they listen for its
// start and report its single end. RoundManager (flow/) is the one
// implementation; this face of it sits at the bottom of the game folders so
// that the character, the trampolines, the cash and the bars can call the
// round without including the manager that sits above them all.
#pragma once

#include "platform/events.h"
#include "platform/ref.h"
#include "platform/scene.h"

namespace sky {

class RoundControl : public Component {
 public:
  // The round manager of the loaded level (set when it wakes).
  static inline Ref<RoundControl> Current;

  Event<> OnRoundStart;
  Event<bool> OnRoundEnd;

  virtual void EndRound(bool won) = 0;
  virtual bool RoundEnded() const = 0;
};

}  // namespace sky
