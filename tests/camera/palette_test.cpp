// Every scene's palette keeps its horizon: the painted ground and the sky
// where it meets it must differ enough to read as two things (a white
// snow field under a near-white sky made the horizon vanish).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/render.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

glm::vec3 Rgb(const Colour& c) { return {c.r, c.g, c.b}; }

TEST(Palette, TheGroundStandsApartFromTheSkyAtTheHorizonInEveryScene) {
  int checked = 0;
  const int scenes = World().SceneCount();
  for (int scene = 1; scene < scenes; ++scene) {
    store::Close();
    World world;
    ASSERT_TRUE(world.LoadSceneNow(scene));
    const ViewCamera* camera = world.FindInScenes<ViewCamera>();
    if (!camera || camera->groundColour.a <= 0.0f) continue;  // no painted ground
    ++checked;
    const float apart = glm::distance(Rgb(camera->groundColour), Rgb(camera->skyHorizonColour));
    EXPECT_GT(apart, 0.12f) << fmt::format("build scene {}: ground and horizon {:.2f} apart", scene,
                                           apart);
  }
  EXPECT_GE(checked, 10);
  store::Close();
}

}  // namespace
}  // namespace sky::test
