// The layer-filtered trigger relay.
#include "util/custom_trigger.h"

namespace sky {

// Relays contacts on the object's collider to three events, passing on those whose other object
// lies on an accepted layer. SetEnabled acts through the collider that OnWake looks up, and does
// nothing when there is none.
SKY_COMPONENT(CustomTrigger)

void CustomTrigger::Describe(Schema<CustomTrigger>& s) {
  s.Field("OnEnter", &CustomTrigger::OnEnter);
  s.Field("OnStay", &CustomTrigger::OnStay);
  s.Field("OnExit", &CustomTrigger::OnExit);
  s.Field("layers", &CustomTrigger::layers);
  s.Field("triggerOnce", &CustomTrigger::triggerOnce);
  s.Method("SetEnabled", &CustomTrigger::SetEnabled);
  s.Method("SetTriggerOnce", &CustomTrigger::SetTriggerOnce);
}

// With layers.bits = 5, layers 0 and 2 are accepted; layer 34 wraps to 2.
bool CustomTrigger::IsInMask(int layer) const {
  // Unsigned arithmetic: layer 31 is the sign bit of a signed mask.
  const uint32_t bit = uint32_t{1} << (static_cast<uint32_t>(layer) % 32u);
  return (layers.bits & bit) != 0;
}

void CustomTrigger::SetEnabled(bool value) {
  if (Collider* collider = triggerCollider.Get()) collider->SetEnabled(value);
}

void CustomTrigger::OnWake() { triggerCollider = Object().Get<Collider>(); }

void CustomTrigger::OnTriggerContact(TriggerPhase phase, Collider* other) {
  if (!other) return;
  const bool accepted = IsInMask(other->Object().layer);
  switch (phase) {
    case TriggerPhase::Enter:
      // Blocks only repeated enters: stays and exits still pass. `triggered` is set even while
      // triggerOnce is off, so turning it on later can block the very next enter.
      if (triggerOnce && triggered) return;
      if (!accepted) return;
      OnEnter.Raise(other);
      triggered = true;
      break;
    case TriggerPhase::Stay:
      if (accepted) OnStay.Raise(other);
      break;
    case TriggerPhase::Exit:
      if (accepted) OnExit.Raise(other);
      break;
  }
}

}  // namespace sky
