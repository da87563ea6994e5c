// AnimatorEventTrigger: animation events, by position or id, to authored events.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/events.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class AnimatorEventTrigger : public Component {
 public:
  struct CustomAnimationEvent {
    std::string id;
    Event<> customEvent;

    static void Describe(Schema<CustomAnimationEvent>& s);
  };

  std::vector<CustomAnimationEvent> events;
  // id -> position in `events`, filled when the component starts. A
  // position rather than a copy, so listeners added to the record at run
  // time are raised whichever way it is fired.
  std::unordered_map<std::string, size_t> eventsDictionary;

  static void Describe(Schema<AnimatorEventTrigger>& s);

  void OnBegin() override;

  // Called by animation events. Out-of-range positions and unknown ids do
  // nothing.
  void FireEventIndex(int eventIndex);
  void FireEventId(const std::string& eventId);
};

}  // namespace sky
