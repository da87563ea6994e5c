// Render interpolation: bodies and the parts under them are drawn between
// the last two physics steps; things not under a body, and bodies moved by
// hand since the step, are drawn where they are.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/step_interpolation.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/world.h"

namespace sky {
namespace {

class StepInterpolationTest : public ::testing::Test {
 protected:
  StepInterpolationTest() {
    world_.CreateEmptyScene(0, "Steps");
    physics::SetGravity({0, 0, 0});
    body_ = world_.CreateObject("Ball");
    body_->Add<Collider>()->shape = ColliderShape::Sphere;
    body_->Add<Body>()->SetVelocity({10, 0, 0});  // 0.2 units a step
    part_ = world_.CreateObject("Part", body_);
    part_->GetTransform().SetLocalPosition({0, 1, 0});
    still_ = world_.CreateObject("Still");
    still_->GetTransform().SetLocalPosition({5, 5, 5});
    // Two steps, then half a step's time left over.
    world_.Frame(0.04);
    world_.Frame(0.01);
  }
  ~StepInterpolationTest() override { physics::SetGravity({0, -9.81f, 0}); }

  static glm::vec3 PositionOf(const glm::mat4& m) { return glm::vec3(m[3]); }

  World world_;
  SceneObject* body_ = nullptr;
  SceneObject* part_ = nullptr;
  SceneObject* still_ = nullptr;
};

TEST_F(StepInterpolationTest, FrameBetweenStepsDrawsBodiesAndTheirPartsBetweenTheirPoses) {
  const float blend = StepBlend(world_.GetClock());
  EXPECT_NEAR(blend, 0.5f, 1e-4f);
  const Body& body = *body_->Get<Body>();
  const glm::vec3 from = body.PreviousPose().position, to = body.LatestPose().position;
  ASSERT_GT(to.x - from.x, 0.1f) << "the body moved in the last step";
  EXPECT_NEAR(glm::distance(body_->GetTransform().Position(), to), 0.0f, 1e-5f);

  const glm::vec3 drawn = PositionOf(DrawnWorldMatrix(*body_, blend));
  EXPECT_NEAR(drawn.x, (from.x + to.x) * 0.5f, 1e-4f);
  const glm::vec3 part = PositionOf(DrawnWorldMatrix(*part_, blend));
  EXPECT_NEAR(glm::distance(part, drawn + glm::vec3(0, 1, 0)), 0.0f, 1e-4f);
  // What followers read is the same blended place.
  EXPECT_NEAR(glm::distance(render::DrawnPosition(*part_), part), 0.0f, 1e-5f);
  // The ends of the blend are the two poses themselves.
  EXPECT_NEAR(PositionOf(DrawnWorldMatrix(*body_, 0.0f)).x, from.x, 1e-4f);
  EXPECT_NEAR(PositionOf(DrawnWorldMatrix(*body_, 1.0f)).x, to.x, 1e-4f);
}

TEST_F(StepInterpolationTest, ObjectsNotUnderABodyOrMovedByHandAreDrawnWhereTheyAre) {
  const float blend = StepBlend(world_.GetClock());
  EXPECT_EQ(DrawnWorldMatrix(*still_, blend), still_->GetTransform().WorldMatrix());
  body_->GetTransform().SetPosition({-3, 0, 0});
  EXPECT_EQ(DrawnWorldMatrix(*body_, blend), body_->GetTransform().WorldMatrix());
  EXPECT_EQ(DrawnWorldMatrix(*part_, blend), part_->GetTransform().WorldMatrix());
}

}  // namespace
}  // namespace sky
