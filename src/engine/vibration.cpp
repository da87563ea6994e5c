// The vibration service: a controller's motor where one exists, otherwise a
// debug line, plus recorders for tests.
#include "platform/vibration.h"

#include "platform/log.h"

namespace sky::vibration {
namespace {

struct State {
  std::function<void(int64_t)> motor;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void Vibrate(int64_t milliseconds) {
  State& s = S();
  Recorder::Deliver(milliseconds);
  if (s.motor) {
    s.motor(milliseconds);
  } else {
    log::Debug("Vibrate {} ms", milliseconds);
  }
}

void SetMotor(std::function<void(int64_t)> motor) { S().motor = std::move(motor); }

}  // namespace sky::vibration
