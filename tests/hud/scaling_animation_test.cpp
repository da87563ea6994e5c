// ScalingAnimation: one object after another, with start and end events.
#include "hud/scaling_animation.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

// The fixture sets up a linear 0.2 s scaling with a 0.1 s delay and notes the clock time of each
// start and end event. Tests add stars, call Scale and run frames, then compare the scales and the
// noted times. Stars have to be in the list before Scale is called.
class ScalingAnimationTest : public ::testing::Test {
 protected:
  ScalingAnimationTest() {
    anim_ = world_.CreateObject("Stars")->Add<ScalingAnimation>();
    anim_->scaleDuration = 0.2f;
    anim_->delayBetweenTransforms = 0.1f;
    anim_->motionType.MotionType = EaseCurve::Linear;
    anim_->OnScaleStart.Add([this] { starts_.push_back(clock::Now()); });
    anim_->OnScaleComplete.Add([this] { completes_.push_back(clock::Now()); });
    world_.Frames(1);
  }
  // The order of adding is the order of scaling.
  SceneObject* AddStar(glm::vec3 scale) {
    SceneObject* o = world_.CreateObject("Star", &anim_->Object());
    o->GetTransform().SetLocalScale(scale);
    anim_->transforms.push_back(o);
    return o;
  }

  World world_;
  ScalingAnimation* anim_;
  std::vector<double> starts_, completes_;
};

TEST_F(ScalingAnimationTest, ScalesEachObjectInTurnAndCompletesAfterAllDelays) {
  SceneObject* first = AddStar({0.3f, 0.3f, 0.3f});
  AddStar({0.3f, 0.3f, 0.3f});
  // A scale of 5 is neither the start value 0 nor the end value 1, so it shows that the third star
  // is still untouched.
  SceneObject* third = AddStar({5.0f, 5.0f, 5.0f});
  anim_->Scale();
  EXPECT_EQ(first->GetTransform().LocalScale(), glm::vec3(0.0f));  // from startScale at once
  // Six frames are 0.1 s, half of the first star's 0.2 s, hence a scale of 0.5.
  world_.Frames(6);
  EXPECT_NEAR(first->GetTransform().LocalScale().x, 0.5f, 0.01f);
  EXPECT_EQ(third->GetTransform().LocalScale(), glm::vec3(5.0f));  // waits for its turn
  // The total of 66 frames, 1.1 s, lies beyond the latest end allowed below, 1.0 s.
  world_.Frames(60);
  ASSERT_EQ(starts_.size(), 1u);
  ASSERT_EQ(completes_.size(), 1u);
  // Three times 0.2 s of scaling and 0.1 s of delay; each of the six
  // phases ends on the first frame at or after its time.
  EXPECT_GE(completes_[0] - starts_[0], 0.9 - 1e-9);
  EXPECT_LE(completes_[0] - starts_[0], 0.9 + 6.0 / 60.0 + 1e-9);
  for (const auto& star : anim_->transforms)
    EXPECT_EQ(star->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(ScalingAnimationTest, AnOvershootingCurveOvershootsTheScale) {
  SceneObject* star = AddStar({0.0f, 0.0f, 0.0f});
  anim_->motionType.MotionType = EaseCurve::EaseOutElastic;
  anim_->Scale();
  float highest = 0.0f;
  // The peak has to be caught on the way, as the scale finishes at exactly 1. Fourteen frames
  // cover the 12 of the scaling with two to spare, and a curve clamped to 1 would never pass 1.05.
  for (int i = 0; i < 14; ++i) {
    world_.Frames(1);
    highest = std::max(highest, star->GetTransform().LocalScale().x);
  }
  EXPECT_GT(highest, 1.05f);
  EXPECT_EQ(star->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(ScalingAnimationTest, AnEmptyListRaisesBothEventsInOneFrame) {
  anim_->Scale();  // both within the call
  EXPECT_EQ(starts_.size(), 1u);
  EXPECT_EQ(completes_.size(), 1u);
}

TEST_F(ScalingAnimationTest, ASecondCallRunsBesideTheFirst) {
  AddStar({0.0f, 0.0f, 0.0f});
  anim_->Scale();
  world_.Frames(3);
  // The first run needs 0.3 s and is only 0.05 s old here. Two starts and two ends show that the
  // new call neither cancels it nor is ignored.
  anim_->Scale();
  world_.Frames(30);
  EXPECT_EQ(starts_.size(), 2u);
  EXPECT_EQ(completes_.size(), 2u);
}

}  // namespace
}  // namespace sky
