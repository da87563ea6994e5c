// A camera with a least horizontal field keeps it on narrow screens by
// opening the vertical field, and leaves wide screens as authored.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/scene_view.h"
#include "platform/world.h"

namespace sky {
namespace {

// The horizontal and vertical fields of a projection, in degrees.
glm::vec2 Fields(const SceneView& v) {
  return {glm::degrees(2.0f * std::atan(1.0f / v.projection[0][0])),
          glm::degrees(2.0f * std::atan(1.0f / v.projection[1][1]))};
}

TEST(RenderViewFitTest, ALeastHorizontalFieldOpensTheVerticalOneOnNarrowScreens) {
  World world;  // components live in a world
  const SceneDefaults defaults;
  ViewCamera& camera = *world.CreateObject("Camera")->Add<ViewCamera>();
  camera.fieldOfView = 50.0f;
  camera.minHorizontalFieldOfView = 32.0f;
  struct Case {
    float aspect;
    float horizontal, vertical;
  } cases[] = {
      {9.0f / 21.0f, 32.0f, 67.57f},  // a tall phone: the vertical field opens
      {9.0f / 16.0f, 32.0f, 54.02f},  // just too narrow for 50 degrees
      {16.0f / 9.0f, 79.32f, 50.0f},  // landscape: as authored
  };
  for (const Case& c : cases) {
    const glm::vec2 f = Fields(MakeSceneView(&camera, nullptr, defaults, c.aspect, 1024));
    EXPECT_NEAR(f.x, c.horizontal, 0.1f) << c.aspect;
    EXPECT_NEAR(f.y, c.vertical, 0.1f) << c.aspect;
  }
  camera.minHorizontalFieldOfView = 0.0f;  // none: the vertical field is kept
  EXPECT_NEAR(Fields(MakeSceneView(&camera, nullptr, defaults, 9.0f / 21.0f, 1024)).y, 50.0f,
              0.01f);
}

}  // namespace
}  // namespace sky
