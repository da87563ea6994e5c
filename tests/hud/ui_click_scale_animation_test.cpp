// UIClickScaleAnimation: a button's punch, which an inactive object skips.
#include "hud/ui_click_scale_animation.h"

#include <gtest/gtest.h>

#include "platform/world.h"

namespace sky {
namespace {

// Builds a button in a world of its own and steps one frame before each test calls Animate. The
// tests then read the scale and the stored routine handle at chosen frames of a 0.2 s animation.
class UIClickScaleTest : public ::testing::Test {
 protected:
  UIClickScaleTest() {
    click_ = world_.CreateObject("Button")->Add<UIClickScaleAnimation>();
    click_->targetScale = {0.5f, 0.5f, 0.5f};
    click_->duration = 0.2f;
    world_.Frames(1);
  }
  World world_;
  UIClickScaleAnimation* click_;
};

TEST_F(UIClickScaleTest, PunchesToTheTargetAndBack) {
  click_->Animate();
  EXPECT_TRUE(click_->animatingEnumerator);
  // Six frames are 0.1 s, half the duration, so the scale is at its turn; eight more make 14, past
  // the 12 needed.
  world_.Frames(6);
  EXPECT_NEAR(click_->GetTransform().LocalScale().x, 0.5f, 0.05f);
  world_.Frames(8);
  EXPECT_EQ(click_->GetTransform().LocalScale(), glm::vec3(1.0f));
}

TEST_F(UIClickScaleTest, AnInactiveObjectIsLeftAsItIs) {
  click_->Animate();
  world_.Frames(3);
  const RoutineHandle before = click_->animatingEnumerator;
  const glm::vec3 scale = click_->GetTransform().LocalScale();
  click_->Object().SetActive(false);
  click_->Animate();
  // Index and generation together identify a routine, so both staying equal means no new one was
  // stored.
  EXPECT_EQ(click_->animatingEnumerator.index, before.index);
  EXPECT_EQ(click_->animatingEnumerator.generation, before.generation);
  world_.Frames(20);
  EXPECT_EQ(click_->GetTransform().LocalScale(), scale);
}

}  // namespace
}  // namespace sky
