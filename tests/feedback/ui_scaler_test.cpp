// UIScaler: the punch out to the peak and back, and its restart from
// wherever the scale is.
#include "feedback/ui_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/world.h"

namespace sky {
namespace {

class UIScalerTest : public ::testing::Test {
 protected:
  UIScalerTest() {
    scaler_ = world_.CreateObject("Label")->Add<UIScaler>();
    scaler_->targetScale = {2.0f, 2.0f, 2.0f};
    scaler_->animationDuration = 0.4f;  // 12 frames out, 12 back
    world_.Frames(1);
  }
  float ScaleX() const { return scaler_->GetTransform().LocalScale().x; }

  World world_;
  UIScaler* scaler_;
};

TEST_F(UIScalerTest, PunchesOutToThePeakAndBack) {
  scaler_->Animate();
  world_.Frames(6);
  EXPECT_NEAR(ScaleX(), 1.5f, 0.02f);
  world_.Frames(7);
  EXPECT_NEAR(ScaleX(), 2.0f, 0.1f);
  world_.Frames(14);  // a frame's slack per half for the sums of frame times
  EXPECT_EQ(scaler_->GetTransform().LocalScale(), glm::vec3(1.0f));
  EXPECT_FALSE(scaler_->scalingEnumerator);
}

TEST_F(UIScalerTest, ARestartContinuesFromTheCurrentScale) {
  scaler_->Animate();
  world_.Frames(6);
  const float atRestart = ScaleX();
  scaler_->Animate();
  std::vector<float> seen;
  for (int i = 0; i < 30; ++i) {
    world_.Frames(1);
    seen.push_back(ScaleX());
  }
  // No jump back to the start: on from the mid-punch value to the peak.
  EXPECT_GT(seen.front(), atRestart);
  float peak = 0.0f;
  for (float s : seen) {
    EXPECT_GE(s, 1.0f);
    EXPECT_LE(s, 2.0f);
    peak = std::max(peak, s);
  }
  EXPECT_EQ(peak, 2.0f);
  EXPECT_EQ(seen.back(), 1.0f);
}

TEST_F(UIScalerTest, ReturnsToTheScaleItHadWhenItStarted) {
  World world;
  auto* scaler = world.CreateObject("Label")->Add<UIScaler>();
  scaler->GetTransform().SetLocalScale({3.0f, 3.0f, 3.0f});
  world.Frames(1);
  EXPECT_EQ(scaler->initialScale, glm::vec3(3.0f));
  scaler->Animate();
  world.Frames(30);
  EXPECT_EQ(scaler->GetTransform().LocalScale(), glm::vec3(3.0f));
}

}  // namespace
}  // namespace sky
