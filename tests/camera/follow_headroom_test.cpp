// FollowHeadroom: a lazy vertical follow lags a rising target, but never by
// more than the headroom; below it the view's own damping is untouched.
#include "camera/follow_headroom.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cameras.h"
#include "platform/world.h"

namespace sky {
namespace {

struct Rig {
  SceneObject* target;
  VirtualCamera* view;
};

Rig MakeRig(World& world, bool limited) {
  SceneObject* target = world.CreateObject("target");
  SceneObject* camera = world.CreateObject("view");
  VirtualCamera* view = camera->Add<VirtualCamera>();
  view->follow = target;
  view->followOffset = {0.0f, 2.0f, -10.0f};
  view->followDamping = {0.0f, 0.6f, 0.0f};
  if (limited) camera->Add<FollowHeadroom>()->headroom = 1.5f;
  world.Frames(2);
  return {target, view};
}

TEST(FollowHeadroom, ARisingTargetPullsTheViewUpOnceItIsFarEnoughAbove) {
  for (bool limited : {false, true}) {
    SCOPED_TRACE(limited ? "with headroom" : "without");
    World world;
    const Rig rig = MakeRig(world, limited);
    float worstLag = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
      rig.target->GetTransform().SetPosition({0.0f, 0.4f * static_cast<float>(frame), 0.0f});
      world.Frames(1);
      const float wanted = rig.target->GetTransform().Position().y + 2.0f;
      worstLag = std::max(worstLag, wanted - rig.view->GetTransform().Position().y);
    }
    if (limited)
      EXPECT_LE(worstLag, 1.5f + 1e-4f);
    else
      EXPECT_GT(worstLag, 5.0f);  // the lag the limit is there for
  }
}

// Where the view is after the target steps up by less than the headroom.
glm::vec3 AfterASmallRise(bool limited) {
  World world;
  const Rig rig = MakeRig(world, limited);
  rig.target->GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
  world.Frames(10);
  return rig.view->GetTransform().Position();
}

TEST(FollowHeadroom, WithinTheHeadroomTheViewDampsAsItWould) {
  EXPECT_EQ(AfterASmallRise(true), AfterASmallRise(false));
  EXPECT_LT(AfterASmallRise(true).y, 2.9f);  // still lagging: the damping is at work
}

}  // namespace
}  // namespace sky
