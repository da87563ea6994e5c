// The general pick-up: listens to its trigger and plays its collect effects.
#include "economy/collectible.h"

#include "feedback/vibration_gate.h"
#include "util/round_control.h"

namespace sky {

// Subscribes to the trigger's enter event at begin and turns each touch into a call of the virtual
// Collect, so a derived pick-up's override runs for the same event. A flag remembers the
// subscription, so disabling removes it once and does nothing if there was no trigger to listen
// to.
SKY_COMPONENT(Collectible)

void Collectible::Describe(Schema<Collectible>& s) { DescribeFields(s); }

void Collectible::OnBegin() {
  if (CustomTrigger* t = trigger.Get()) {
    t->OnEnter.Add(this, &Collectible::OnTriggerEntered);
    listening_ = true;
  }
}

void Collectible::OnDisabled() {
  if (!listening_) return;
  if (CustomTrigger* t = trigger.Get()) t->OnEnter.Remove(this, &Collectible::OnTriggerEntered);
  listening_ = false;
}

bool Collectible::RoundIsOver() {
  RoundControl* round = RoundControl::Current.Get();
  return round && round->RoundEnded();
}

// Each effect checks its own reference, so a missing one skips just that effect.
void Collectible::Collect(Collider*) {
  if (RoundIsOver()) return;
  if (SFXManager* sfx = SFXManager::Instance.Get()) sfx->PlayClip(collectSFX);
  if (ParticleEmitter* vfx = collectVFX.Get()) vfx->Play();
  if (SceneObject* visible = visibleGO.Get()) visible->SetActive(false);
  VibrationGate::Vibrate(vibrationOnCollect);
}

}  // namespace sky
