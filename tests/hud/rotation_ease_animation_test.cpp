// RotationEaseAnimation: eased moves to the target and back, the endless
// swing, and the editor commands.
#include "hud/rotation_ease_animation.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/world.h"

namespace sky {
namespace {

// A lid is turned between 10 and 100 degrees about y and compared with two reference rotations.
// AngleBetween gives the difference in degrees: the absolute dot product treats q and -q as the
// same rotation, and the cap at 1 keeps rounding from making acos return NaN. The fixture's motion
// is linear and lasts one second, so the expected angle follows from the number of frames run.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

class RotationEaseTest : public ::testing::Test {
 protected:
  RotationEaseTest() {
    lid_ = world_.CreateObject("Lid");
    lid_->GetTransform().SetLocalEulerAngles({0, 10, 0});
    anim_ = world_.CreateObject("Hinge")->Add<RotationEaseAnimation>();
    anim_->targetTransform = lid_;
    anim_->targetEuler = {0, 100, 0};
    anim_->motionDuration = 1.0f;
    anim_->motionType.MotionType = EaseCurve::Linear;
    // The lid must already stand at 10 degrees when this frame runs, since the component's
    // recorded initial rotation is expected to match it.
    world_.Frames(1);
    start_ = glm::quat(glm::radians(glm::vec3(0, 10, 0)));
    target_ = glm::quat(glm::radians(glm::vec3(0, 100, 0)));
  }
  glm::quat Rotation() const { return lid_->GetTransform().LocalRotation(); }

  World world_;
  SceneObject* lid_;
  RotationEaseAnimation* anim_;
  glm::quat start_, target_;
};

TEST_F(RotationEaseTest, EasesToTheTargetAndBackToTheStart) {
  EXPECT_LT(AngleBetween(anim_->intialRotation, start_), 1e-3f);
  anim_->GoToTargetRotation();
  EXPECT_EQ(anim_->curRotation, 1);
  // Thirty frames are half of the second, so the lid has covered 45 of its 90 degrees.
  world_.Frames(30);
  EXPECT_NEAR(AngleBetween(Rotation(), start_), 45.0f, 1.0f);
  // This makes 61 frames, one more than the second needs, so rounding in the summed frame times
  // cannot leave the move unfinished.
  world_.Frames(31);
  EXPECT_LT(AngleBetween(Rotation(), target_), 1e-3f);
  world_.Frames(30);  // not looping: it stays
  EXPECT_LT(AngleBetween(Rotation(), target_), 1e-3f);

  anim_->GoToInitialRotation();
  EXPECT_EQ(anim_->curRotation, 0);
  world_.Frames(61);
  EXPECT_LT(AngleBetween(Rotation(), start_), 1e-3f);
}

TEST_F(RotationEaseTest, ALoopSwingsBetweenTheTwoForEver) {
  anim_->loop = true;
  anim_->GoToTargetRotation();
  // Each leg takes a second; sample just after each one ends.
  const glm::quat expected[] = {target_, start_, target_, start_};
  for (const glm::quat& end : expected) {
    world_.Frames(61);
    // At 90 degrees a second one frame turns the lid 1.5 degrees, so a limit of 2 admits a lid
    // already one frame into the next leg.
    EXPECT_LT(AngleBetween(Rotation(), end), 2.0f);
  }
}

TEST_F(RotationEaseTest, AZeroLengthLoopSwingsOncePerFrame) {
  anim_->loop = true;
  // Each leg now ends the moment it starts, so the loop has to wait a frame between legs or the
  // call below would never come back.
  anim_->motionDuration = 0.0f;
  anim_->GoToTargetRotation();  // must return
  EXPECT_LT(AngleBetween(Rotation(), target_), 1e-3f);
  world_.Frames(1);
  EXPECT_LT(AngleBetween(Rotation(), start_), 1e-3f);
  world_.Frames(1);
  EXPECT_LT(AngleBetween(Rotation(), target_), 1e-3f);
}

TEST_F(RotationEaseTest, TheEditorCommandsLandOnTheirRotation) {
  const ComponentType* type = anim_->Type();
  ASSERT_NE(type, nullptr);
  const MethodDesc* rotate = type->FindCommand("Rotate");
  const MethodDesc* reset = type->FindCommand("Reset");
  ASSERT_NE(rotate, nullptr);
  ASSERT_NE(reset, nullptr);
  // In the editor nothing runs frames or routines.
  anim_->Object().SetActive(false);
  // No frame runs between a command and its check, so the command itself has to place the lid.
  rotate->invoke(*anim_, CallArg());
  EXPECT_LT(AngleBetween(Rotation(), target_), 1e-3f);
  reset->invoke(*anim_, CallArg());
  EXPECT_LT(AngleBetween(Rotation(), start_), 1e-3f);
}

}  // namespace
}  // namespace sky
