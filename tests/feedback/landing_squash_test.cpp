// LandingSquash: a landing flattens the model at once, the spring passes
// through a stretch and settles exactly at rest; a slam goes deeper, and a
// hidden model is put back at rest.
#include "feedback/landing_squash.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/time.h"
#include "platform/world.h"

namespace sky {
namespace {

class LandingSquashTest : public ::testing::Test {
 protected:
  LandingSquashTest() {
    SceneObject* model = world_.CreateObject("Model");
    model->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    squash_ = model->Add<LandingSquash>();
    squash_->duration = 0.3f;  // 18 frames
    world_.Frames(1);
  }
  glm::vec3 Scale() const { return squash_->GetTransform().LocalScale(); }

  World world_;
  LandingSquash* squash_;
};

TEST_F(LandingSquashTest, ALandingSquashesAtOnceStretchesAndSettlesAtRest) {
  squash_->Squash();
  EXPECT_NEAR(Scale().y, 2.0f * (1.0f - squash_->squashAmount), 1e-4f);
  EXPECT_GT(Scale().x, 2.0f);  // wider as it flattens
  float tallest = 0.0f;
  for (int frame = 0; frame < 17; ++frame) {
    world_.Frames(1);
    tallest = std::max(tallest, Scale().y);
  }
  EXPECT_GT(tallest, 2.0f) << "no stretch on the way back";
  world_.Frames(3);
  EXPECT_EQ(Scale(), glm::vec3(2.0f));
  EXPECT_FALSE(squash_->IsSquashing());
}

TEST_F(LandingSquashTest, ASlamGoesDeeperThanAPlainLanding) {
  squash_->Squash();
  const float plain = Scale().y;
  squash_->SlamSquash();
  EXPECT_LT(Scale().y, plain);
}

TEST_F(LandingSquashTest, HidingTheModelPutsItBackAtRest) {
  squash_->SlamSquash();
  world_.Frames(2);
  squash_->Object().SetActive(false);
  EXPECT_EQ(Scale(), glm::vec3(2.0f));
}

TEST_F(LandingSquashTest, TimeFrozenHoldsTheSquash) {
  squash_->Squash();
  world_.Frames(3);
  const glm::vec3 held = Scale();
  clock::SetScale(0.0f);
  world_.Frames(30);
  clock::SetScale(1.0f);
  EXPECT_EQ(Scale(), held);
}

}  // namespace
}  // namespace sky
