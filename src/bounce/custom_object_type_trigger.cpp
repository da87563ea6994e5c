// The type-filtered trigger relay.
#include "bounce/custom_object_type_trigger.h"

namespace sky {

// Passes trigger contacts on to its listeners when the other object carries an ObjectType tag that
// the accepted mask covers.
SKY_COMPONENT(CustomObjectTypeTrigger)

void CustomObjectTypeTrigger::Describe(Schema<CustomObjectTypeTrigger>& s) {
  s.Field("OnEnter", &CustomObjectTypeTrigger::OnEnter);
  s.Field("OnStay", &CustomObjectTypeTrigger::OnStay);
  s.Field("OnExit", &CustomObjectTypeTrigger::OnExit);
  s.Field("objectTypes", &CustomObjectTypeTrigger::objectTypes);
  s.Field("triggerOnce", &CustomObjectTypeTrigger::triggerOnce);
}

bool CustomObjectTypeTrigger::IsInMask(ObjectType::ObjectTypes type) const {
  const auto bits = static_cast<uint32_t>(type);
  // A mask of CannonBall (1) accepts type 1 but not 2. Default is 0, so its test reads 0 == 0 and
  // passes with any mask.
  return (static_cast<uint32_t>(objectTypes) & bits) == bits;
}

void CustomObjectTypeTrigger::OnWake() { collider = Object().Get<Collider>(); }

void CustomObjectTypeTrigger::OnTriggerContact(TriggerPhase phase, Collider* other) {
  if (!other) return;
  // triggerOnce holds back further enters, while stays and exits still go through. A rejected tag
  // does not use up the one enter, because triggered is set after the tag check.
  if (phase == TriggerPhase::Enter && triggerOnce && triggered) return;
  // Only the object that owns the other collider counts, not its parents.
  const ObjectType* tag = other->Object().Get<ObjectType>();
  if (!tag || !IsInMask(tag->type)) return;
  switch (phase) {
    case TriggerPhase::Enter:
      OnEnter.Raise(other);
      triggered = true;
      break;
    case TriggerPhase::Stay:
      OnStay.Raise(other);
      break;
    case TriggerPhase::Exit:
      OnExit.Raise(other);
      break;
  }
}

}  // namespace sky
