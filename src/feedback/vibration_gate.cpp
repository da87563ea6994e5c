// The vibration switch's gate.
#include "feedback/vibration_gate.h"

#include "util/player_pref_keys.h"
#include "platform/store.h"
#include "platform/vibration.h"

namespace sky {

void VibrationGate::Vibrate(int64_t milliseconds) {
  // No key means off here: the settings panel writes it when it wakes.
  if (store::GetInt(PlayerPrefKeys::VibrationState, 0) == 0) return;
  if (milliseconds < 1) return;
  vibration::Vibrate(milliseconds);
}

}  // namespace sky
