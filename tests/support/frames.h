// Stepping a world until something happens, for fixtures that wait on the
// game rather than on a fixed number of frames.
#pragma once

#include "platform/world.h"

namespace sky::test_support {

// Steps 1/60 s frames until `pred` holds or `maxFrames` have run; whether
// it holds at the end.
template <class Pred>
bool RunFramesUntil(World& world, Pred pred, int maxFrames = 600) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    world.Frame(1.0 / 60.0);
  }
  return pred();
}

}  // namespace sky::test_support
