// SafeAreaManager: panels anchored to the safe area once, at start.
#include "hud/safe_area_manager.h"

#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

// A canvas with a fitter and two full-screen panels, only one of them listed.
struct Hud {
  // The fitter sits on the canvas's own object, so its error message carries the name "Canvas".
  // The unlisted panel is the control that has to keep its anchors.
  explicit Hud(World& world) {
    canvas = world.CreateObject("Canvas")->Add<UICanvas>();
    listed = FullScreenPanel(world, "Listed");
    unlisted = FullScreenPanel(world, "Unlisted");
    fitter = canvas->Object().Add<SafeAreaManager>();
    fitter->canvas = canvas;
    fitter->safeAreaTransforms = {listed};
  }
  // Anchors from 0 to 1 with no extra size make the panel span its parent, so a later difference
  // in its anchors comes from the fitter.
  UIRect* FullScreenPanel(World& world, const char* name) {
    auto* r = world.CreateObject(name, &canvas->Object())->Add<UIRect>();
    r->SetMinAnchor({0, 0});
    r->SetMaxAnchor({1, 1});
    r->SetSize({0, 0});
    return r;
  }
  UICanvas* canvas;
  UIRect* listed;
  UIRect* unlisted;
  SafeAreaManager* fitter;
};

class SafeAreaTest : public ::testing::Test {
 protected:
  // Screen size and safe area belong to the device, not to the World, so they would carry over
  // into later tests. The destructor puts them back even when an assertion ends a test early.
  ~SafeAreaTest() override {
    device::ClearSafeArea();
    device::SetScreenSize(540, 960);
  }
};

TEST_F(SafeAreaTest, ListedPanelsCoverExactlyTheSafeArea) {
  // An area is x, y, width and height in pixels, with y counted from the bottom. The low anchor is
  // the origin over the screen size, and the high one is origin plus size over it. For the notch,
  // 60 + 2190 = 2250, which leaves 90 of 2340 at the top.
  const struct {
    int w, h;
    glm::vec4 area;
    glm::vec2 lo, hi;
  } cases[] = {
      {1080, 1920, {0, 0, 1080, 1920}, {0, 0}, {1, 1}},
      // A 90-pixel notch at the top and a 60-pixel gesture bar below.
      {1080, 2340, {0, 60, 1080, 2190}, {0, 60.0f / 2340}, {1, 2250.0f / 2340}},
      // Rounded corners on all four sides.
      {1170,
       2532,
       {47, 34, 1076, 2464},
       {47.0f / 1170, 34.0f / 2532},
       {1123.0f / 1170, 2498.0f / 2532}},
  };
  for (const auto& c : cases) {
    // Both device values are set before the world runs, because the fit reads them only at the
    // start.
    device::SetScreenSize(c.w, c.h);
    device::SetSafeArea(c.area);
    World world;
    Hud hud(world);
    world.Frames(2);
    EXPECT_NEAR(hud.listed->minAnchor.x, c.lo.x, 1e-6f) << c.w << "x" << c.h;
    EXPECT_NEAR(hud.listed->minAnchor.y, c.lo.y, 1e-6f);
    EXPECT_NEAR(hud.listed->maxAnchor.x, c.hi.x, 1e-6f);
    EXPECT_NEAR(hud.listed->maxAnchor.y, c.hi.y, 1e-6f);
    // The box turns the anchors back into pixels, so a leftover size or offset would show here
    // even with correct anchors.
    const UIBox box = hud.listed->ScreenBox();
    EXPECT_NEAR(box.x, c.area.x, 1e-2f);
    EXPECT_NEAR(box.y, c.area.y, 1e-2f);
    EXPECT_NEAR(box.width, c.area.z, 1e-2f);
    EXPECT_NEAR(box.height, c.area.w, 1e-2f);
    EXPECT_EQ(hud.unlisted->minAnchor, glm::vec2(0, 0));
    EXPECT_EQ(hud.unlisted->maxAnchor, glm::vec2(1, 1));
  }
}

TEST_F(SafeAreaTest, TheFitHappensOnceAtStart) {
  device::SetScreenSize(1080, 2340);
  device::SetSafeArea({0, 60, 1080, 2190});
  World world;
  Hud hud(world);
  // Before the first frame nothing is fitted yet.
  EXPECT_EQ(hud.listed->minAnchor, glm::vec2(0, 0));
  world.Frames(1);
  const glm::vec2 fitted = hud.listed->minAnchor;
  EXPECT_GT(fitted.y, 0.0f);
  device::SetSafeArea({0, 0, 1080, 2340});  // a rotation, say
  world.Frames(3);
  // A second fit to the full screen would have brought the lower anchor from 60/2340 back to 0.
  EXPECT_EQ(hud.listed->minAnchor, fitted);
}

TEST_F(SafeAreaTest, AnEmptyListOrAMissingCanvasChangesNothing) {
  device::SetScreenSize(1080, 2340);
  device::SetSafeArea({0, 60, 1080, 2190});
  World world;
  Hud empty(world);
  empty.fitter->safeAreaTransforms.clear();
  Hud orphan(world);
  orphan.fitter->canvas = nullptr;
  // The recorder has to exist before the first frame, which is when the missing canvas is
  // reported.
  log::Recorder recorder;
  world.Frames(1);
  for (const Hud* hud : {&empty, &orphan}) {
    EXPECT_EQ(hud->listed->minAnchor, glm::vec2(0, 0));
    EXPECT_EQ(hud->listed->maxAnchor, glm::vec2(1, 1));
  }
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "SafeAreaManager on \"Canvas\": no canvas"));
}

}  // namespace
}  // namespace sky
