// Follow components: axis-wise following, pose copies and facing a target.
#include "camera/follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "camera/follow_target.h"
#include "camera/look_at_target.h"
#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

// Used for distances, degrees and quaternion dots alike. For a dot, which is the cosine of half
// the angle between two rotations, 1e-4 below 1 still lets through about 1.6 degrees.
constexpr float kTol = 1e-4f;

void ExpectNear(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, kTol);
  EXPECT_NEAR(a.y, b.y, kTol);
  EXPECT_NEAR(a.z, b.z, kTol);
}

// Position and angles are set in world space and in degrees; leaving out euler gives an unrotated
// object.
SceneObject* Place(World& world, const char* name, glm::vec3 pos, glm::vec3 euler = {}) {
  SceneObject* o = world.CreateObject(name);
  o->GetTransform().SetPosition(pos);
  o->GetTransform().SetEulerAngles(euler);
  return o;
}

TEST(Follow, CopiesTheChosenAxes) {
  struct Case {
    bool horizontal, vertical;
    glm::vec3 expected;
  };
  // The target is at (5, 3, 9) and the follower at (0, 1, 2). Horizontal alone moves x only and
  // leaves z at 2; z is taken over only when both flags are set.
  const std::vector<Case> cases = {
      {true, true, {5, 3, 9}},
      {true, false, {5, 1, 2}},
      {false, true, {0, 3, 2}},
      {false, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "horizontal " << c.horizontal << " vertical " << c.vertical);
    World world;
    SceneObject* target = Place(world, "target", {5, 3, 9});
    auto* follow = Place(world, "follower", {0, 1, 2})->Add<Follow>();
    follow->target = target;
    follow->horizontal = c.horizontal;
    follow->vertical = c.vertical;
    world.Frames(1);
    ExpectNear(follow->GetTransform().Position(), c.expected);
  }
}

TEST(Follow, KeepsItsPlaceWhenTheTargetIsGone) {
  World world;
  SceneObject* target = Place(world, "target", {5, 3, 9});
  auto* follow = Place(world, "follower", {0, 1, 2})->Add<Follow>();
  follow->target = target;
  follow->horizontal = follow->vertical = true;
  world.Destroy(target);
  world.Frames(1);  // the last frame with the target
  // The frame just run could still copy the target's (5, 3, 9), so the follower is put back by
  // hand. Any later move away from here would then come from following a destroyed target.
  follow->GetTransform().SetPosition({0, 1, 2});
  world.Frames(2);
  ExpectNear(follow->GetTransform().Position(), {0, 1, 2});
}

class FollowTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The target's angles differ from the follower's (10, 0, 5) on every axis, so each copied or
    // kept angle shows in the result.
    target = Place(world, "target", {4, 5, 6}, {30, 40, 20});
    follower = Place(world, "follower", {0, 0, 0}, {10, 0, 5})->Add<FollowTarget>();
    follower->target = target;
  }
  World world;
  SceneObject* target = nullptr;
  FollowTarget* follower = nullptr;
};

TEST_F(FollowTargetTest, CopiesOnlyAtTheChosenUpdatePoint) {
  using Mode = FollowTarget::UpdateMode;
  // The order matches that of modes below, so a mode's index equals the hook that should copy:
  // mode 1, PerPhysicsStep, copies for Step (1) and stays at the origin for Frame and Late.
  enum Hook { Frame, Step, Late };
  const std::vector<Mode> modes = {Mode::PerFrame, Mode::PerPhysicsStep, Mode::AfterFrame};
  for (size_t m = 0; m < modes.size(); ++m) {
    for (int hook : {Frame, Step, Late}) {
      SCOPED_TRACE(::testing::Message() << "mode " << m << " hook " << hook);
      follower->updateMode = modes[m];
      // The follower is shared by all nine pairs, so a copy made by the previous pair has to be
      // undone first.
      follower->GetTransform().SetPosition({0, 0, 0});
      if (hook == Frame) follower->OnFrame();
      if (hook == Step) follower->OnPhysicsStep();
      if (hook == Late) follower->OnLateFrame();
      const bool copied = static_cast<int>(m) == hook;
      ExpectNear(follower->GetTransform().Position(), copied ? glm::vec3(4, 5, 6) : glm::vec3(0));
    }
  }
}

TEST_F(FollowTargetTest, PhysicsStepModeWaitsForPhysicsSteps) {
  follower->updateMode = FollowTarget::UpdateMode::PerPhysicsStep;
  world.Frames(1);  // begun
  // With time scaled to zero, frames still run but physics time stands still, so a copy made in a
  // frame handler would show up here.
  clock::SetScale(0.0f);
  world.Frames(3);  // frames without physics steps
  ExpectNear(follower->GetTransform().Position(), {0, 0, 0});
  clock::SetScale(1.0f);
  world.Frames(2);
  ExpectNear(follower->GetTransform().Position(), {4, 5, 6});
}

TEST_F(FollowTargetTest, AfterFrameModeSeesMovesMadeDuringTheFrame) {
  // A mover created after the follower runs its frame handler after it.
  struct Mover : Component {
    void OnFrame() override { GetTransform().Translate({1, 0, 0}); }
  };
  follower->updateMode = FollowTarget::UpdateMode::AfterFrame;
  target->Add<Mover>();
  world.Frames(3);
  // A copy made in the follower's own frame handler would miss the target's latest step and trail
  // by one unit in x.
  ExpectNear(follower->GetTransform().Position(), target->GetTransform().Position());
}

TEST_F(FollowTargetTest, FollowRotationCopiesTheWholeRotationEvenWithCustomSet) {
  follower->followRotation = true;
  follower->customRotation = true;
  follower->followXRotation = true;  // would copy x alone without followRotation
  world.Frames(1);
  // The absolute value is needed because q and -q are the same rotation, with dots of opposite
  // sign.
  EXPECT_NEAR(
      std::abs(glm::dot(follower->GetTransform().Rotation(), target->GetTransform().Rotation())),
      1.0f, kTol);
}

TEST_F(FollowTargetTest, CustomRotationCopiesTheChosenAngles) {
  struct Case {
    bool x, y, z;
    glm::vec3 expected;
  };
  const std::vector<Case> cases = {
      {false, true, false, {10, 40, 5}},  // the target's heading, own pitch and roll
      {true, false, true, {30, 0, 20}},
      {false, false, false, {10, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << c.y << c.z);
    // Angles copied by the previous case would otherwise pass for the follower's own.
    follower->GetTransform().SetEulerAngles({10, 0, 5});
    follower->customRotation = true;
    follower->followXRotation = c.x;
    follower->followYRotation = c.y;
    follower->followZRotation = c.z;
    // Called directly with updateMode left alone, so this relies on the default mode copying in
    // the frame handler.
    follower->OnFrame();
    ExpectNear(follower->GetTransform().EulerAngles(), c.expected);
    ExpectNear(follower->GetTransform().Position(), {4, 5, 6});
  }
}

TEST_F(FollowTargetTest, WithoutRotationFlagsOnlyThePositionIsCopied) {
  const glm::quat before = follower->GetTransform().Rotation();
  world.Frames(1);
  ExpectNear(follower->GetTransform().Position(), {4, 5, 6});
  EXPECT_NEAR(std::abs(glm::dot(follower->GetTransform().Rotation(), before)), 1.0f, kTol);
}

TEST(LookAtTarget, FacesTheTargetWithWorldUp) {
  World world;
  SceneObject* target = Place(world, "target", {5, 0, 5});
  // The eye starts with a roll of 40 degrees, which facing the target must remove.
  auto* look = Place(world, "eye", {0, 0, 0}, {0, 0, 40})->Add<LookAtTarget>();
  look->target = target;
  world.Frames(3);  // begun, then at least one physics step
  ExpectNear(look->GetTransform().Forward(), glm::normalize(glm::vec3(1, 0, 1)));
  // This holds only because the target is level with the eye; a pitched view tilts its up vector
  // too.
  EXPECT_NEAR(look->GetTransform().Up().y, 1.0f, kTol);  // no roll left

  // From the origin the distance is 5, so the direction is (0, 3/5, -4/5).
  target->GetTransform().SetPosition({0, 3, -4});
  world.Frames(2);
  ExpectNear(look->GetTransform().Forward(), glm::vec3(0, 0.6f, -0.8f));
}

TEST(LookAtTarget, SkipsStepsWhileOnTopOfTheTarget) {
  World world;
  SceneObject* target = Place(world, "target", {2, 2, 2});
  // The 30 degree heading tells a kept rotation from one reset to identity, whose dot would be cos
  // 15°, about 0.966.
  auto* look = Place(world, "eye", {2, 2, 2}, {0, 30, 0})->Add<LookAtTarget>();
  look->target = target;
  const glm::quat before = look->GetTransform().Rotation();
  world.Frames(5);
  const glm::quat after = look->GetTransform().Rotation();
  // Normalizing the zero offset between eye and target would give NaN. A NaN in y or z is caught
  // by the dot below, since a comparison with NaN fails.
  EXPECT_TRUE(std::isfinite(after.w) && std::isfinite(after.x));
  EXPECT_NEAR(std::abs(glm::dot(after, before)), 1.0f, kTol);
}

}  // namespace
}  // namespace sky
