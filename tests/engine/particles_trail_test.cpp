// Trails: points recorded along the path, expiring after their lifetime,
// switched off and on, cleared, and shaded by age.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/particles.h"
#include "platform/world.h"

namespace sky {
namespace {

class Trail : public ::testing::Test {
 protected:
  Trail() {
    trail = world.CreateObject("Ball")->Add<MotionTrail>();
    trail->lifetime = 0.25f;
    trail->minDistance = 0.5f;
  }
  // One frame with the object moved `dx` along x first.
  void Step(float dx, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      trail->GetTransform().Translate({dx, 0, 0});
      world.Frames(1);
    }
  }
  float X(size_t i) const { return trail->Points()[i].position.x; }

  World world;
  MotionTrail* trail = nullptr;
};

TEST_F(Trail, RecordsAPointEachMinDistanceWithTheNewestAtTheObject) {
  Step(0.0f);
  Step(0.2f, 10);  // 2 units in 0.167 s
  const auto points = trail->Points();
  ASSERT_GE(points.size(), 4u);
  EXPECT_FLOAT_EQ(X(0), 0.0f);
  EXPECT_NEAR(X(points.size() - 1), 2.0f, 1e-5f);
  for (size_t i = 1; i + 1 < points.size(); ++i) {
    EXPECT_GT(X(i), X(i - 1));
    EXPECT_LE(X(i) - X(i - 1), 0.5f + 0.2f + 1e-5f)
        << "a point at most every min distance and a frame's move";
  }
  EXPECT_FLOAT_EQ(points.back().age, 0.0f);
  EXPECT_FLOAT_EQ(points.back().width, trail->startWidth);
  EXPECT_LT(points.front().width, trail->startWidth) << "older points are narrower";
}

TEST_F(Trail, PointsExpireAfterTheirLifetime) {
  Step(0.2f, 10);
  Step(0.0f, 10);  // standing still for 0.167 s: the start has gone by now
  EXPECT_GT(X(0), 0.0f);
  Step(0.0f, 10);  // 0.33 s after the last move
  ASSERT_EQ(trail->Points().size(), 1u) << "only the head at the object is left";
  EXPECT_NEAR(X(0), 2.0f, 1e-5f);
}

TEST_F(Trail, SwitchedOffItFadesOutAndSwitchedOnItStartsAtTheObject) {
  Step(0.2f, 10);
  trail->SetEmitting(false);
  Step(0.2f, 16);  // moving on, past the lifetime
  EXPECT_TRUE(trail->Points().empty());
  trail->SetEmitting(true);
  Step(0.0f);
  ASSERT_EQ(trail->Points().size(), 1u);
  EXPECT_NEAR(X(0), 5.2f, 1e-4f);
}

TEST_F(Trail, ClearingOrDisablingDropsEveryPoint) {
  Step(0.2f, 10);
  trail->Clear();
  EXPECT_TRUE(trail->Points().empty());
  Step(0.2f, 10);
  trail->Object().SetActive(false);
  EXPECT_TRUE(trail->Points().empty());
  trail->Object().SetActive(true);
  Step(0.0f);
  ASSERT_EQ(trail->Points().size(), 1u);
  EXPECT_NEAR(X(0), 4.0f, 1e-4f);
}

}  // namespace
}  // namespace sky
