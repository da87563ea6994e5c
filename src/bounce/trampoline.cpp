// The trampoline's power and its round-start upgrade.
#include "bounce/trampoline.h"

#include "economy/upgrades_manager.h"
#include "util/round_control.h"

namespace sky {

// Subscribes to the round start, where the current upgrade step is added to the launch power, and
// drops the subscription when disabled.
SKY_COMPONENT(Trampoline)

void Trampoline::Describe(Schema<Trampoline>& s) {
  s.Field("controllable", &Trampoline::controllable);
  s.Field("overridePower", &Trampoline::overridePower);
  s.Field("power", &Trampoline::power);
  s.Field("direction", &Trampoline::direction);
  s.Method("OnRoundStart", &Trampoline::OnRoundStart);
}

void Trampoline::OnBegin() {
  if (RoundControl* round = RoundControl::Current.Get()) {
    round->OnRoundStart.Add(this, &Trampoline::OnRoundStart);
    // Records that the listener was really added, so OnDisabled has nothing to undo when no round
    // control was found.
    listening_ = true;
  }
}

void Trampoline::OnDisabled() {
  if (!listening_) return;
  if (RoundControl* round = RoundControl::Current.Get()) round->OnRoundStart.Remove(this, &Trampoline::OnRoundStart);
  listening_ = false;
}

// The upgrade accumulates: power 20 with an upgradeValue of 5 becomes 25, then 30. Without a
// current upgrade it stays as it is.
void Trampoline::OnRoundStart() {
  // Added on every round start that reaches this trampoline.
  if (const UpgradesManager* upgrades = UpgradesManager::Instance.Get())
    if (const UpgradesManager::Upgrade* step = upgrades->GetCurrentTrampolineUpgrade()) power += step->upgradeValue;
}

}  // namespace sky
