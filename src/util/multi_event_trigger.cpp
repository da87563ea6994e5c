// MultiEventTrigger: firing partial events and completing the set.
#include "util/multi_event_trigger.h"

#include <algorithm>

namespace sky {

void MultiEventTrigger::Describe(Schema<MultiEventTrigger>& s) {
  s.Field("mainEvent", &MultiEventTrigger::mainEvent);
  s.Field("events", &MultiEventTrigger::events);
  s.Method("TriggerEvent", &MultiEventTrigger::TriggerEvent);
}

bool MultiEventTrigger::HasFired(int index) const {
  return std::find(triggeredEvents.begin(), triggeredEvents.end(), index) != triggeredEvents.end();
}

void MultiEventTrigger::TriggerEvent(int index) {
  if (index < 0 || static_cast<size_t>(index) >= events.size()) return;
  if (HasFired(index)) return;
  // Recorded before raising: a listener that fires this same entry again
  // (directly or through other relays) finds it done instead of recursing,
  // and only the call that completes the set raises the main event.
  triggeredEvents.push_back(index);
  const bool completes = triggeredEvents.size() == events.size();
  events[static_cast<size_t>(index)].Raise();
  if (completes) mainEvent.Raise();
}

SKY_COMPONENT(MultiEventTrigger)

}  // namespace sky
