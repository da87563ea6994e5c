// Rotator: the spin per frame or per physics step, about local axes, and
// its reversal.
#include "hud/rotator.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/world.h"

namespace sky {
namespace {

float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
}

TEST(Rotator, TurnsAQuarterTurnASecondAboutItsLocalAxisAndBackWhenInverted) {
  for (bool fixed : {false, true}) {
    World world;
    auto* spinner = world.CreateObject("Coin")->Add<Rotator>();
    const glm::quat tilted = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    spinner->GetTransform().SetLocalRotation(tilted);
    spinner->EulerAngles = {0, 90, 0};
    spinner->fixedUpdate = fixed;
    world.Frames(1);  // its first frame handler runs with the first frame
    const glm::quat begun = spinner->GetTransform().LocalRotation();
    world.Frames(60);
    const glm::quat quarter = begun * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    EXPECT_LT(AngleBetween(spinner->GetTransform().LocalRotation(), quarter), 0.5f) << fixed;
    spinner->Invert();
    EXPECT_EQ(spinner->EulerAngles, glm::vec3(0, -90, 0));
    world.Frames(60);
    EXPECT_LT(AngleBetween(spinner->GetTransform().LocalRotation(), begun), 0.5f) << fixed;
  }
}

}  // namespace
}  // namespace sky
