// A trigger relay that passes on contacts of objects on accepted layers.
#pragma once

#include "util/trigger_events.h"
#include "platform/schema.h"

namespace sky {

class CustomTrigger : public Component {
 public:
  OnTriggerEnterEvent OnEnter;
  OnTriggerStayEvent OnStay;
  OnTriggerExitEvent OnExit;
  LayerMask layers;
  bool triggerOnce = false;
  Ref<Collider> triggerCollider;
  bool triggered = false;

  // Bit `layer` (taken modulo 32) of the accepted layers.
  bool IsInMask(int layer) const;
  void SetLayers(LayerMask mask) { layers = mask; }
  LayerMask GetLayers() const { return layers; }
  Collider* GetCollider() const { return triggerCollider.Get(); }
  // Switches the trigger's collider; a disabled one reports no contacts.
  void SetEnabled(bool value);
  void SetTriggerOnce(bool value) { triggerOnce = value; }

  void OnWake() override;
  void OnTriggerContact(TriggerPhase phase, Collider* other) override;
  // Stays raise OnStay and nothing else.
  bool HearsTriggerStay() const override { return OnStay.HasListeners(); }

  static void Describe(Schema<CustomTrigger>& s);
};

}  // namespace sky
