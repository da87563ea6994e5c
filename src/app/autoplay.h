// The autoplay bot: presses the start and next controls through the same
// press path a player's finger takes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/ui.h"
#include "platform/world.h"

namespace sky::app {

class Autoplay {
 public:
  // Unscaled seconds a control must have finished showing before the bot
  // presses it, so runs are reproducible.
  static constexpr double kPressDelay = 0.5;

  // With `gameplay`, the bot also taps the character through the level;
  // otherwise it presses only the controls.
  explicit Autoplay(World& world, bool gameplay = false) : world_(world), gameplay_(gameplay) {}
  // Looks at the controls on screen and queues a press for the coming
  // frame when one has waited long enough.
  void BeforeFrame();

 private:
  // Taps when the character (or the thrown ball) is near the top of its
  // bounce.
  bool TapCharacter();
  bool TapBall();
  // On the start screen: presses the upgrade button whose next step is
  // the cheapest the cash covers. False when none is.
  bool BuyCheapestUpgrade(const std::vector<UIButtonView>& views);

  World& world_;
  bool gameplay_ = false;
  std::map<uint64_t, double> readySince_;
  uint64_t boughtFor_ = 0;  // the start control the bot last shopped before  // button handle -> real time
};

}  // namespace sky::app
