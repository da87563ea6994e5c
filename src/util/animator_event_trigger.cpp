// AnimatorEventTrigger: the id table and the two ways of firing.
#include "util/animator_event_trigger.h"

#include "platform/log.h"

namespace sky {

void AnimatorEventTrigger::CustomAnimationEvent::Describe(Schema<CustomAnimationEvent>& s) {
  s.Field("id", &CustomAnimationEvent::id);
  s.Field("customEvent", &CustomAnimationEvent::customEvent);
}

void AnimatorEventTrigger::Describe(Schema<AnimatorEventTrigger>& s) {
  s.Field("events", &AnimatorEventTrigger::events);
  s.Method("FireEventIndex", &AnimatorEventTrigger::FireEventIndex);
  s.Method("FireEventId", &AnimatorEventTrigger::FireEventId);
}

void AnimatorEventTrigger::OnBegin() {
  for (size_t i = 0; i < events.size(); ++i) {
    const auto [it, added] = eventsDictionary.emplace(events[i].id, i);
    // A repeated id is an authoring mistake; the first record keeps the id
    // and the later ones can still be fired by position.
    if (!added) {
      log::Error(
          "AnimatorEventTrigger on \"{}\": events {} and {} share the id \"{}\"; "
          "the id fires event {}",
          Object().name, it->second, i, events[i].id, it->second);
    }
  }
}

void AnimatorEventTrigger::FireEventIndex(int eventIndex) {
  if (eventIndex < 0 || static_cast<size_t>(eventIndex) >= events.size()) return;
  events[static_cast<size_t>(eventIndex)].customEvent.Raise();
}

void AnimatorEventTrigger::FireEventId(const std::string& eventId) {
  const auto it = eventsDictionary.find(eventId);
  if (it == eventsDictionary.end() || it->second >= events.size()) return;
  events[it->second].customEvent.Raise();
}

SKY_COMPONENT(AnimatorEventTrigger)

}  // namespace sky
