// The vibration service: vibrate the device for a number of milliseconds at
// the default amplitude. Where no motor exists the request is a debug line.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/recorder.h"

namespace sky::vibration {

void Vibrate(int64_t milliseconds);

// The motor behind the service (a controller's rumble); none by default.
void SetMotor(std::function<void(int64_t)> motor);

// Captures every request that reached the service while it lives.
class Recorder : public RecorderOf<Recorder, int64_t> {
 public:
  const std::vector<int64_t>& Requests() const { return Items(); }
};

}  // namespace sky::vibration
