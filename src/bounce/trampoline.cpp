// The trampoline's power and its round-start upgrade.
#include "bounce/trampoline.h"

#include "flow/round_manager.h"

namespace sky {

SKY_COMPONENT(Trampoline)

void Trampoline::Describe(Schema<Trampoline>& s) {
  s.Field("controllable", &Trampoline::controllable);
  s.Field("overridePower", &Trampoline::overridePower);
  s.Field("power", &Trampoline::power);
  s.Field("direction", &Trampoline::direction);
  s.Method("OnRoundStart", &Trampoline::OnRoundStart);
}

void Trampoline::OnBegin() {
  if (RoundManager* round = RoundManager::Instance.Get()) {
    round->OnRoundStart.Add(this, &Trampoline::OnRoundStart);
    listening_ = true;
  }
}

void Trampoline::OnDisabled() {
  if (!listening_) return;
  if (RoundManager* round = RoundManager::Instance.Get()) round->OnRoundStart.Remove(this, &Trampoline::OnRoundStart);
  listening_ = false;
}

void Trampoline::OnRoundStart() {
  // The trampoline upgrade track raises the power here once the economy's
  // upgrades manager exists in the game.
}

}  // namespace sky
