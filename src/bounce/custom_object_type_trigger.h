// A trigger relay that passes on contacts of objects with accepted type tags.
#pragma once

#include "bounce/object_type.h"
#include "platform/schema.h"
#include "util/trigger_events.h"

namespace sky {

class CustomObjectTypeTrigger : public Component {
 public:
  OnTriggerEnterEvent OnEnter;
  OnTriggerStayEvent OnStay;
  OnTriggerExitEvent OnExit;
  ObjectType::ObjectTypes objectTypes = ObjectType::ObjectTypes::Default;
  bool triggerOnce = false;
  bool triggered = false;
  Ref<Collider> collider;

  // Every bit of `type` is also set in the accepted types.
  bool IsInMask(ObjectType::ObjectTypes type) const;
  Collider* GetCollider() const { return collider.Get(); }

  void OnWake() override;
  void OnTriggerContact(TriggerPhase phase, Collider* other) override;
  // Stays raise OnStay and nothing else.
  bool HearsTriggerStay() const override { return OnStay.HasListeners(); }

  static void Describe(Schema<CustomObjectTypeTrigger>& s);
};

}  // namespace sky
