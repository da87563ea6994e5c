// Physics components from scene data: a jointed arm that loads and swings,
// and the errors bad shapes, masses and limits give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/content_library.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace sky {
namespace {

// Loads two scenes from the physics fixtures and checks the outcome. Scene 0 is run in a live
// world, so that its joint must connect and hold while the arm falls. Scene 1 is only built, never
// entered, and the errors it gathers are compared as an exact, ordered list.
const std::string kFixture = SKYHOOP_SOURCE_DIR "/tests/fixtures/physics";

WorldOptions FixtureOptions() {
  WorldOptions o;
  o.contentDir = kFixture;
  return o;
}

TEST(PhysicsContent, AJointedArmLoadsAndSwingsFromItsShoulder) {
  World world(FixtureOptions());
  ASSERT_TRUE(world.LoadSceneNow(0));
  SceneObject* arm = world.FindObject("Arm");
  ASSERT_TRUE(arm);
  world.Frames(90);
  ASSERT_TRUE(arm->Get<Joint>()->IsConnected());
  EXPECT_EQ(arm->Get<Joint>()->connectedBody.Get(), world.FindObject("Shoulder")->Get<Body>());
  // The anchor is a point in the arm's own space. Taken to world space, it must still lie within
  // 0.02 of (0, 5, 0) after the swing, or the joint has let the arm drift.
  const glm::vec3 pivot = arm->GetTransform().TransformPoint(arm->Get<Joint>()->anchor);
  EXPECT_NEAR(glm::length(pivot - glm::vec3(0, 5, 0)), 0.0f, 0.02f);
  EXPECT_LT(arm->GetTransform().Position().y, 4.5f) << "it swung down";
}

TEST(PhysicsContent, BadValuesAreReportedWithFileAndPointer) {
  World world(FixtureOptions());
  auto build = world.Content().BeginScene(1);
  if (!build->Failed() && build->Step(1 << 30)) build->Finish();
  std::vector<std::string> errors;
  // Pointer and message are joined into one string, so a single comparison covers the text, the
  // order and the number of errors; a missing or extra one fails it too.
  for (const ContentError& e : build->Errors()) errors.push_back(e.pointer + ": " + e.message);
  const std::vector<std::string> expected = {
      "/objects/0/components/0/size: expected three extents greater than 0 for a box",
      "/objects/1/components/0/size: expected a diameter (x) greater than 0 for a sphere",
      "/objects/2/components/0/size: expected a diameter (x) and a height (y) greater than 0 for a "
      "capsule",
      "/objects/3/components/0/mass: expected a number greater than 0",
      "/objects/3/components/0/linearDamping: expected a number from 0 to 1",
      "/objects/4/components/0/swingLimit: expected a number from 0 to 180",
      "/objects/4/components/0/axis: expected a direction, not [0, 0, 0]",
      "/objects/4/components/0/highLimit: expected a number of at least lowLimit",
      "/objects/5/components/0/shape: expected one of Box, Sphere, Capsule, got \"Cube\"",
  };
  EXPECT_EQ(errors, expected);
  for (const ContentError& e : build->Errors()) EXPECT_EQ(e.file, kFixture + "/scenes/bad.json");
}

}  // namespace
}  // namespace sky
