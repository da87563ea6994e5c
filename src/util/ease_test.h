// EaseTest: replays an easing curve on its own scale when space goes down.
#pragma once

#include "util/easing.h"
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class EaseTest : public Component {
 public:
  // Seconds one replay takes.
  float duration = 1.0f;
  EasingType motionType;

  static void Describe(Schema<EaseTest>& s);

  void OnFrame() override;

 private:
  // Grows the local scale from 0 to 1 along the curve. Presses during a
  // replay start another one beside it.
  Routine C_EaseScale();
};

}  // namespace sky
