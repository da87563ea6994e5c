// MultiEventTrigger: once-only partial events that complete a main event.
#pragma once

#include <vector>

#include "platform/events.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class MultiEventTrigger : public Component {
 public:
  // The event that will get triggered once all other events are triggered.
  Event<> mainEvent;
  std::vector<Event<>> events;
  // Positions in `events` already fired, in firing order. Kept by position
  // so that two entries wired alike still count as two.
  std::vector<int> triggeredEvents;

  static void Describe(Schema<MultiEventTrigger>& s);

  // Fires the partial event at `index` unless it has fired before; there
  // is no reset.
  void TriggerEvent(int index);

 private:
  bool HasFired(int index) const;
};

}  // namespace sky
