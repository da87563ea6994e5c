// A prompt's pulse keeps moving on the real clock while game time is
// frozen, and a ripple grows and fades once per period.
#include "hud/unscaled_pulse.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/time.h"
#include "platform/world.h"

namespace sky::test {
namespace {

TEST(UnscaledPulseTest, RipplesOnRealTimeWhileGameTimeIsFrozen) {
  World world;
  SceneObject* object = world.CreateObject("Ripple");
  auto* image = object->Add<UIImage>();
  auto* pulse = object->Add<UnscaledPulse>();
  pulse->period = 1.0f;
  pulse->ripple = true;
  pulse->minScale = 0.5f;
  pulse->maxScale = 1.5f;
  pulse->fadeImage = image;
  pulse->startAlpha = 0.6f;
  pulse->endAlpha = 0.0f;
  world.Frames(1);
  clock::SetScale(0.0f);
  const double start = clock::RealNow();
  world.Frames(15);  // a quarter of the way through the cycle
  const float k = static_cast<float>(clock::RealNow() - start) + 1.0f / 60.0f;
  EXPECT_NEAR(object->GetTransform().LocalScale().x, 0.5f + k, 0.02f);
  EXPECT_NEAR(image->colour.a, 0.6f * (1.0f - k), 0.02f);
  world.Frames(30);  // three quarters: bigger and fainter
  EXPECT_GT(object->GetTransform().LocalScale().x, 1.15f);
  EXPECT_LT(image->colour.a, 0.2f);
  world.Frames(20);  // a new cycle starts small and strong again
  EXPECT_LT(object->GetTransform().LocalScale().x, 0.75f);
  EXPECT_GT(image->colour.a, 0.4f);
  clock::SetScale(1.0f);
}

TEST(UnscaledPulseTest, ABreathSwellsAndSettlesAboutItsRestScale) {
  World world;
  SceneObject* object = world.CreateObject("Face");
  object->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
  auto* pulse = object->Add<UnscaledPulse>();
  pulse->period = 1.0f;
  pulse->minScale = 1.0f;
  pulse->maxScale = 1.2f;
  float lowest = 10.0f, highest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    world.Frames(1);
    lowest = std::min(lowest, object->GetTransform().LocalScale().x);
    highest = std::max(highest, object->GetTransform().LocalScale().x);
  }
  EXPECT_NEAR(lowest, 2.0f, 0.01f);
  EXPECT_NEAR(highest, 2.4f, 0.01f);
}

}  // namespace
}  // namespace sky::test
