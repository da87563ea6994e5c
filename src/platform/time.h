// Game time: scaled and real clocks, the frame delta and the physics step.
#pragma once

#include <cstdint>

namespace sky {

// Length of one physics step in seconds; physics always runs at 50 Hz.
inline constexpr float kPhysicsStep = 0.02f;
// A frame never feeds more than this much time into the physics steps,
// so a long stall cannot trigger a spiral of catch-up steps.
inline constexpr float kMaxFrameTime = 0.25f;

// The world's clock. Read it with Clock::Current() or the helpers below.
struct Clock {
  double now = 0.0;             // scaled seconds since the world began
  double realNow = 0.0;         // unscaled seconds since the world began
  float frameDelta = 0.0f;      // scaled seconds of this frame (step length
                                // while physics steps run)
  float realFrameDelta = 0.0f;  // unscaled seconds of this frame
  float scale = 1.0f;           // 0 freezes scaled time and physics
  double accumulator = 0.0;     // scaled time not yet consumed by steps
  int64_t frameIndex = 0;       // 0 during the first frame
  int64_t stepIndex = 0;        // physics steps run so far
  bool inPhysicsStep = false;

  static Clock& Current();
};

namespace clock {
inline double Now() { return Clock::Current().now; }
inline double RealNow() { return Clock::Current().realNow; }
inline float FrameDelta() { return Clock::Current().frameDelta; }
inline float RealFrameDelta() { return Clock::Current().realFrameDelta; }
inline float Scale() { return Clock::Current().scale; }
// Sets the time scale; negative values are treated as 0.
void SetScale(float scale);
inline int64_t FrameIndex() { return Clock::Current().frameIndex; }
}  // namespace clock

}  // namespace sky
