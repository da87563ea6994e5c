// EaseTest: replays the authored easing curve on the object's scale.
#include "util/ease_test.h"

#include <glm/vec3.hpp>

#include "platform/input.h"
#include "platform/time.h"

namespace sky {

void EaseTest::Describe(Schema<EaseTest>& s) {
  s.Field("duration", &EaseTest::duration);
  s.Field("motionType", &EaseTest::motionType);
}

void EaseTest::OnFrame() {
  // A development aid: space replays the curve only with the development
  // shortcuts on, and is a tap otherwise.
  if (GetInput().DevShortcuts() && GetInput().KeyDown(Key::Space)) Run(C_EaseScale());
}

Routine EaseTest::C_EaseScale() {
  const glm::vec3 from(0.0f);
  const glm::vec3 to(1.0f);
  const double start = clock::Now();
  while (clock::Now() < start + duration) {
    const float t = static_cast<float>(clock::Now() - start) / duration;
    const float eased = EaseValue(t, motionType.MotionType, motionType.easingEquationsParameters);
    GetTransform().SetLocalScale(from + eased * (to - from));
    co_await NextFrame{};
  }
  GetTransform().SetLocalScale(to);
}

SKY_COMPONENT(EaseTest)

}  // namespace sky
