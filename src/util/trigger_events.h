// The three trigger event types, each carrying the other collider.
#pragma once

#include "platform/events.h"
#include "platform/physics.h"

namespace sky {

struct OnTriggerEnterEvent : Event<Collider*> {};
struct OnTriggerStayEvent : Event<Collider*> {};
struct OnTriggerExitEvent : Event<Collider*> {};

}  // namespace sky
