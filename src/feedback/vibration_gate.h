// The game's gate in front of the vibration service: the player's switch.
#pragma once

#include <cstdint>

namespace sky {

class VibrationGate {
 public:
  VibrationGate() = delete;
  // Passes the request on unless vibration is switched off (or was never
  // switched on) or the duration is below 1 millisecond.
  static void Vibrate(int64_t milliseconds);
};

}  // namespace sky
