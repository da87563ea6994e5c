// Frames rendered offscreen and read back: the sky, shape models, shadows,
// showing and hiding, and the UI's images, fills, sprites and texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

int ToByte(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

// One offscreen window for the whole suite; each test builds its own world.
class RenderFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs everything with the dummy driver, which cannot draw.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.surface = SurfaceKind::Offscreen;
    settings.contentDir = SKYHOOP_SOURCE_DIR "/content";
    window_ = GameWindow::Open(settings, error_).release();
  }
  static void TearDownTestSuite() {
    delete window_;
    window_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(window_, nullptr) << error_;
    world_.CreateEmptyScene(0, "Render");
  }
  ~RenderFrameTest() override { device::SetScreenSize(kWidth, kHeight); }

  // Runs one frame of the world and reads what it drew.
  const Picture& Draw() {
    world_.Frame(1.0 / 60.0);
    window_->Render(&world_);
    window_->Capture(picture_);
    window_->Present();
    return picture_;
  }
  // x from the left, y from the top.
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= picture_.width || y >= picture_.height) {
      ADD_FAILURE() << "pixel " << x << "," << y << " is outside the picture";
      return {};
    }
    const size_t i = (static_cast<size_t>(y) * picture_.width + x) * 4;
    return {picture_.rgba[i], picture_.rgba[i + 1], picture_.rgba[i + 2]};
  }

  ViewCamera* AddCamera(glm::vec3 position, glm::vec3 euler) {
    SceneObject* o = world_.CreateObject("Camera");
    o->GetTransform().SetLocalPosition(position);
    o->GetTransform().SetLocalEulerAngles(euler);
    return o->Add<ViewCamera>();
  }
  // A sun shining along `direction`.
  void AddSunTowards(glm::vec3 direction) {
    SceneObject* o = world_.CreateObject("Sun");
    o->GetTransform().LookAt(direction);
    o->Add<SunLight>();
  }
  ShapeModel* AddModel(ShapeKind shape, glm::vec3 position, glm::vec3 size, Colour colour) {
    SceneObject* o = world_.CreateObject("Model");
    o->GetTransform().SetLocalPosition(position);
    auto* m = o->Add<ShapeModel>();
    m->shape = shape;
    m->size = size;
    m->colour = colour;
    return m;
  }
  // Where a world point lands in the picture, for a camera made by AddCamera.
  static glm::ivec2 PixelOf(const ViewCamera& camera, glm::vec3 point) {
    const Transform& t = camera.GetTransform();
    const glm::mat4 view = glm::lookAtLH(t.Position(), t.Position() + t.Forward(), t.Up());
    const glm::mat4 projection = glm::perspectiveLH_NO(
        glm::radians(camera.fieldOfView), float(kWidth) / kHeight, camera.nearClip, camera.farClip);
    const glm::vec3 p = glm::project(point, view, projection, glm::vec4(0, 0, kWidth, kHeight));
    return {static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y)};
  }

  static GameWindow* window_;
  static std::string error_;
  World world_;
  Picture picture_;
};

GameWindow* RenderFrameTest::window_ = nullptr;
std::string RenderFrameTest::error_;

void ExpectColour(Rgb got, const Colour& want, int tolerance, const char* where) {
  EXPECT_NEAR(got.r, ToByte(want.r), tolerance) << where;
  EXPECT_NEAR(got.g, ToByte(want.g), tolerance) << where;
  EXPECT_NEAR(got.b, ToByte(want.b), tolerance) << where;
}

bool RedDominates(Rgb c) { return c.r > 60 && c.r > 2 * c.g && c.r > 2 * c.b; }
bool GreenDominates(Rgb c) { return c.g > 60 && c.g > 2 * c.r && c.g > 2 * c.b; }

TEST_F(RenderFrameTest, SkyRunsFromTheHorizonColourUpToTheTopColour) {
  // Tilted 10 degrees up: the top row looks 40 degrees up, the bottom
  // row 20 degrees down.
  ViewCamera* camera = AddCamera({0, 0, 0}, {-10, 0, 0});
  camera->skyTopColour = {0.10f, 0.30f, 0.90f, 1.0f};
  camera->skyHorizonColour = {0.90f, 0.80f, 0.50f, 1.0f};
  const Picture& picture = Draw();
  ASSERT_EQ(picture.width, kWidth);
  ASSERT_EQ(picture.height, kHeight);
  ExpectColour(At(kWidth / 2, 0), camera->skyTopColour, 3, "top row");
  ExpectColour(At(kWidth / 2, kHeight - 1), camera->skyHorizonColour, 3, "bottom row");
  // In between it blends: bluer than the horizon, yellower than the top.
  const Rgb middle = At(kWidth / 2, kHeight / 3);
  EXPECT_GT(middle.b, ToByte(camera->skyHorizonColour.b) + 10);
  EXPECT_GT(middle.r, ToByte(camera->skyTopColour.r) + 10);
}

TEST_F(RenderFrameTest, TheSkyPaintsAGroundToTheHorizonAndTheSunsDisc) {
  // Level, 2 units above a ground at 0: the lower half is ground, fading
  // into the horizon colour far away; the sun straight ahead is a disc.
  ViewCamera* camera = AddCamera({0, 2, 0}, {0, 0, 0});
  camera->skyTopColour = {0.10f, 0.30f, 0.90f, 1.0f};
  camera->skyHorizonColour = {0.90f, 0.80f, 0.50f, 1.0f};
  camera->groundColour = {0.20f, 0.70f, 0.20f, 1.0f};
  camera->fogStart = 10.0f;
  camera->fogEnd = 200.0f;
  camera->sunDiscSize = 8.0f;
  camera->sunDiscColour = {1.0f, 0.2f, 0.2f, 1.0f};
  SceneObject* sun = world_.CreateObject("Sun");
  sun->GetTransform().SetLocalEulerAngles({0, 180, 0});  // shining back at the camera
  sun->Add<SunLight>();
  Draw();
  ExpectColour(At(kWidth / 2, kHeight - 1), camera->groundColour, 12, "the ground just below");
  const Rgb farGround = At(kWidth / 2, kHeight / 2 + 2);
  EXPECT_GT(farGround.r, ToByte(camera->groundColour.r) + 60)
      << "the far ground fades to the horizon";
  EXPECT_TRUE(RedDominates(At(kWidth / 2, kHeight / 2 - 4))) << "the sun's disc ahead";
  EXPECT_FALSE(RedDominates(At(kWidth / 2, kHeight / 4))) << "the sky above the disc";
  // Without a ground colour the sky keeps its horizon colour below.
  camera->groundColour.a = 0.0f;
  Draw();
  ExpectColour(At(kWidth / 2, kHeight - 1), camera->skyHorizonColour, 3, "no ground");
}

// The sky is drawn only over rows and columns no opaque box or plane
// covers from edge to edge; the screen is cleared to black, so a pixel
// left black is one the sky should have painted.
TEST_F(RenderFrameTest, TheSkyLeavesOutOnlyWhatOpaqueModelsCover) {
  struct Case {
    const char* what;
    glm::vec3 cameraAt, cameraEuler;
    ShapeKind shape;
    glm::vec3 at, size;
    float alpha;
    float mostSky, leastSky;  // bounds on the share of the screen the sky is drawn over
  } cases[] = {
      {"a floor below the horizon, passing under the camera", {0, 2, 0}, {10, 0, 0}, ShapeKind::Plane,
       {0, 0, 100}, {400, 0, 300}, 1.0f, 0.75f, 0.2f},
      {"a floor beyond the far clip", {0, 2, 0}, {10, 0, 0}, ShapeKind::Plane, {0, 0, 1000}, {4000, 0, 2400},
       1.0f, 0.75f, 0.2f},
      {"a floor seen turned and from above", {0, 6, 0}, {25, 30, 0}, ShapeKind::Plane, {0, 0, 60},
       {300, 0, 200}, 1.0f, 0.75f, 0.05f},
      {"a strip across the middle", {0, 5, 0}, {25, 0, 0}, ShapeKind::Box, {0, -0.5f, 12}, {400, 1, 6},
       1.0f, 0.9f, 0.2f},
      {"a wall filling the view", {0, 2, 0}, {0, 0, 0}, ShapeKind::Box, {0, 2, 6}, {100, 100, 1}, 1.0f,
       0.0f, 0.0f},
      {"inside a box, whose faces turn away", {0, 2, 0}, {10, 0, 0}, ShapeKind::Box, {0, 2, 0},
       {50, 50, 50}, 1.0f, 1.0f, 1.0f},
      {"a see-through floor", {0, 2, 0}, {10, 0, 0}, ShapeKind::Plane, {0, 0, 100}, {400, 0, 300}, 0.5f,
       1.0f, 1.0f},
      {"a sphere, which is never counted", {0, 2, 0}, {0, 0, 0}, ShapeKind::Sphere, {0, 2, 3},
       {30, 30, 30}, 1.0f, 1.0f, 1.0f},
      // The dome is drawn only in the bands of height a view can show.
      {"looking nearly straight up", {0, 2, 0}, {-80, 20, 0}, ShapeKind::Sphere, {0, 9, 3}, {1, 1, 1}, 1.0f,
       1.0f, 1.0f},
      {"looking straight down", {0, 2, 0}, {90, 0, 0}, ShapeKind::Sphere, {0, -5, 0}, {1, 1, 1}, 1.0f,
       1.0f, 1.0f},
      {"looking along the horizon", {0, 2, 0}, {0, 45, 0}, ShapeKind::Sphere, {0, 2, 30}, {1, 1, 1}, 1.0f,
       1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    World world;
    world.CreateEmptyScene(0, "Sky");
    SceneObject* camera = world.CreateObject("Camera");
    camera->GetTransform().SetLocalPosition(c.cameraAt);
    camera->GetTransform().SetLocalEulerAngles(c.cameraEuler);
    camera->Add<ViewCamera>()->groundColour = {0.2f, 0.6f, 0.2f, 1.0f};
    SceneObject* model = world.CreateObject("Model");
    model->GetTransform().SetLocalPosition(c.at);
    auto* shape = model->Add<ShapeModel>();
    shape->shape = c.shape;
    shape->size = c.size;
    shape->colour = {0.8f, 0.5f, 0.3f, c.alpha};
    world.Frame(1.0 / 60.0);
    window_->Render(&world);
    window_->Capture(picture_);
    window_->Present();
    const double sky = static_cast<double>(window_->Stats().skyPixels) / (kWidth * kHeight);
    EXPECT_LE(sky, c.mostSky) << c.what;
    EXPECT_GE(sky, c.leastSky) << c.what;
    int black = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb p = At(x, y);
        black += p.r + p.g + p.b < 6;
      }
    EXPECT_EQ(black, 0) << c.what << ": pixels neither model nor sky";
  }
}

TEST_F(RenderFrameTest, SceneWithoutCameraOrSunStillDrawsSkyAndModels) {
  AddModel(ShapeKind::Sphere, {0, 2, 0}, glm::vec3(2.0f), {0.95f, 0.1f, 0.1f, 1.0f});
  Draw();
  const Rgb top = At(kWidth / 2, 2);
  const Rgb centre = At(kWidth / 2, kHeight / 2);
  EXPECT_GT(top.b, top.r) << "the sky is blue at the top";
  EXPECT_TRUE(RedDominates(centre)) << centre.r << " " << centre.g << " " << centre.b;
}

class ShapeFrameTest : public RenderFrameTest, public ::testing::WithParamInterface<ShapeKind> {};

TEST_P(ShapeFrameTest, ModelShowsItsColourWhereItIsAndOnlyThere) {
  ViewCamera* camera = AddCamera({0, 0, -6}, {0, 0, 0});
  AddModel(GetParam(), {0, 0, 0}, glm::vec3(2.0f), {0.9f, 0.15f, 0.1f, 1.0f});
  Draw();
  const glm::ivec2 centre = PixelOf(*camera, {0, 0, 0});
  EXPECT_NEAR(centre.x, kWidth / 2, 1);
  for (glm::ivec2 d : {glm::ivec2(0, 0), glm::ivec2(-40, 0), glm::ivec2(40, 0)}) {
    const Rgb c = At(centre.x + d.x, centre.y + d.y);
    EXPECT_TRUE(RedDominates(c)) << "at offset " << d.x << "," << d.y << ": " << c.r << " " << c.g
                                 << " " << c.b;
  }
  // Beyond the model's reach on screen: sky.
  for (glm::vec3 p : {glm::vec3(1.4f, 0, -1), glm::vec3(-1.4f, 0, -1), glm::vec3(0, 2.5f, -1),
                      glm::vec3(0, -2.5f, -1)}) {
    const glm::ivec2 px = PixelOf(*camera, p);
    const Rgb c = At(px.x, px.y);
    EXPECT_GT(c.b, c.r) << "sky expected at " << px.x << "," << px.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeFrameTest,
                         ::testing::Values(ShapeKind::Box, ShapeKind::Sphere, ShapeKind::Capsule,
                                           ShapeKind::Cylinder, ShapeKind::Torus));

TEST_F(RenderFrameTest, HiddenOrInactiveModelsDrawNothing) {
  ViewCamera* camera = AddCamera({0, 0, -6}, {0, 0, 0});
  ShapeModel* box = AddModel(ShapeKind::Box, {0, 0, 0}, glm::vec3(2.0f), {0.9f, 0.15f, 0.1f, 1.0f});
  const glm::ivec2 c = PixelOf(*camera, {0, 0, 0});
  struct Step {
    const char* what;
    std::function<void()> change;
    bool red;
  } steps[] = {
      {"shown", [] {}, true},
      {"hidden", [&] { box->Hide(); }, false},
      {"shown again", [&] { box->Show(); }, true},
      {"object inactive", [&] { box->Object().SetActive(false); }, false},
      {"object active", [&] { box->Object().SetActive(true); }, true},
      {"component disabled", [&] { box->SetEnabled(false); }, false},
  };
  for (const Step& step : steps) {
    step.change();
    Draw();
    EXPECT_EQ(RedDominates(At(c.x, c.y)), step.red) << step.what;
  }
}

TEST_F(RenderFrameTest, WhatIsToTheCamerasRightShowsOnTheRightAndUpShowsUp) {
  // The scene's axes are left-handed; a right-handed view would mirror the
  // picture and run the level from right to left.
  AddCamera({0, 0, -10}, {0, 0, 0});  // looking along +z: right is +x
  AddModel(ShapeKind::Sphere, {3, 0, 0}, glm::vec3(1.5f), {0.9f, 0.1f, 0.1f, 1});
  AddModel(ShapeKind::Sphere, {0, 3, 0}, glm::vec3(1.5f), {0.1f, 0.9f, 0.1f, 1});
  Draw();
  int redX = 0, redCount = 0, greenY = 0, greenCount = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const Rgb c = At(x, y);
      if (RedDominates(c)) redX += x, ++redCount;
      if (GreenDominates(c)) greenY += y, ++greenCount;
    }
  }
  ASSERT_GT(redCount, 0);
  ASSERT_GT(greenCount, 0);
  EXPECT_GT(redX / redCount, kWidth / 2);
  EXPECT_LT(greenY / greenCount, kHeight / 2);  // rows count from the top
}

TEST_F(RenderFrameTest, SunShadowDarkensTheGroundBehindABox) {
  ViewCamera* camera = AddCamera({0, 12, 0}, {90, 0, 0});  // straight down
  // Down and towards +x: the box at 2 units up throws its shadow 1 to 2
  // units along +x.
  AddSunTowards(glm::vec3(0.5f, -1.0f, 0.0f));
  AddModel(ShapeKind::Plane, {0, 0, 0}, {20, 0, 20}, {0.9f, 0.9f, 0.9f, 1.0f});
  AddModel(ShapeKind::Box, {0, 2, 0}, glm::vec3(1.0f), {0.2f, 0.4f, 0.9f, 1.0f});
  Draw();
  const glm::ivec2 shaded = PixelOf(*camera, {1.5f, 0.0f, 0.0f});
  const glm::ivec2 lit = PixelOf(*camera, {-1.5f, 0.0f, 0.0f});
  const Rgb s = At(shaded.x, shaded.y), l = At(lit.x, lit.y);
  EXPECT_LT(s.r + s.g + s.b + 90, l.r + l.g + l.b)
      << "shadow " << s.r << "," << s.g << "," << s.b << " lit " << l.r << "," << l.g << "," << l.b;
}

// The shadow map is kept while nothing moves; a caster that moves, or one
// that goes, must take its shadow with it in the very next frame.
TEST_F(RenderFrameTest, AShadowFollowsItsCasterFrameByFrame) {
  ViewCamera* camera = AddCamera({0, 12, 0}, {90, 0, 0});
  // As above: the shadow falls 1 to 2 units along +x of the box.
  AddSunTowards(glm::vec3(0.5f, -1.0f, 0.0f));
  AddModel(ShapeKind::Plane, {0, 0, 0}, {20, 0, 20}, {0.9f, 0.9f, 0.9f, 1.0f});
  ShapeModel* box = AddModel(ShapeKind::Box, {0, 2, -3}, glm::vec3(1.0f), {0.2f, 0.4f, 0.9f, 1.0f});
  const glm::ivec2 near = PixelOf(*camera, {1.5f, 0.0f, -3.0f});
  const glm::ivec2 far = PixelOf(*camera, {1.5f, 0.0f, 3.0f});
  const glm::ivec2 open = PixelOf(*camera, {-1.5f, 0.0f, 0.0f});
  const auto shaded = [&](glm::ivec2 p) {
    const Rgb c = At(p.x, p.y), l = At(open.x, open.y);
    return c.r + c.g + c.b + 90 < l.r + l.g + l.b;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool nearShaded, farShaded;
  };
  const Step steps[] = {
      {"near", [] {}, true, false},
      {"still near, a frame later", [] {}, true, false},
      {"moved far", [&] { box->Object().GetTransform().SetLocalPosition({0, 2, 3}); }, false, true},
      {"hidden", [&] { box->shown = false; }, false, false},
  };
  for (const Step& step : steps) {
    step.change();
    Draw();
    EXPECT_EQ(shaded(near), step.nearShaded) << step.what << ", near";
    EXPECT_EQ(shaded(far), step.farShaded) << step.what << ", far";
  }
}

TEST_F(RenderFrameTest, ACasterOutOfSightStillThrowsItsShadowIntoView) {
  // The camera looks straight down; the box hangs above and behind it,
  // where the camera cannot see it, and the sun shines straight down.
  ViewCamera* camera = AddCamera({0, 12, 0}, {90, 0, 0});
  AddSunTowards(glm::vec3(0.0f, -1.0f, 0.001f));
  AddModel(ShapeKind::Plane, {0, 0, 0}, {20, 0, 20}, {0.9f, 0.9f, 0.9f, 1.0f});
  AddModel(ShapeKind::Box, {0, 14, 0}, {3, 1, 3}, {0.9f, 0.1f, 0.1f, 1.0f});
  Draw();
  const glm::ivec2 shaded = PixelOf(*camera, {0.0f, 0.0f, 0.0f});
  const glm::ivec2 lit = PixelOf(*camera, {0.0f, 0.0f, 4.0f});
  const Rgb s = At(shaded.x, shaded.y), l = At(lit.x, lit.y);
  EXPECT_FALSE(RedDominates(s)) << "the box itself is out of sight";
  EXPECT_LT(s.r + s.g + s.b + 90, l.r + l.g + l.b)
      << "shadow " << s.r << "," << s.g << "," << s.b << " lit " << l.r << "," << l.g << "," << l.b;
}

// Models wholly nearer than the fog's start are drawn without working the
// fog out; one that only begins there, its middle inside the clear range,
// must still fade into the fog where it runs on beyond it.
TEST_F(RenderFrameTest, FogCoversTheFarPartOfAModelThatBeginsNearTheCamera) {
  struct Case {
    const char* name;
    float fogStart, fogEnd;
    bool farEndFogged;
  } cases[] = {{"fog from 12 to 30", 12.0f, 30.0f, true},
               {"fog from 100 to 300", 100.0f, 300.0f, false}};
  for (const Case& c : cases) {
    World world;
    world.CreateEmptyScene(0, "Fog");
    SceneObject* cameraObject = world.CreateObject("Camera");
    cameraObject->GetTransform().SetLocalPosition({0, 3, 0});
    cameraObject->GetTransform().SetLocalEulerAngles({15, 0, 0});
    auto* camera = cameraObject->Add<ViewCamera>();
    camera->skyHorizonColour = {0.95f, 0.85f, 0.2f, 1.0f};
    camera->fogStart = c.fogStart;
    camera->fogEnd = c.fogEnd;
    // A floor from behind the camera to 28 ahead: its middle, 8 ahead, is
    // nearer than either fog's start.
    SceneObject* floor = world.CreateObject("Floor");
    floor->GetTransform().SetLocalPosition({0, -0.5f, 8});
    auto* model = floor->Add<ShapeModel>();
    model->size = {4, 1, 40};
    model->colour = {0.1f, 0.2f, 0.9f, 1.0f};
    model->glossiness = 0.0f;
    world.Frame(1.0 / 60.0);
    window_->Render(&world);
    window_->Capture(picture_);
    window_->Present();
    const glm::ivec2 nearPixel = PixelOf(*camera, {0, 0, 6});
    const glm::ivec2 farPixel = PixelOf(*camera, {0, 0, 26});
    const Rgb nearEnd = At(nearPixel.x, nearPixel.y), farEnd = At(farPixel.x, farPixel.y);
    EXPECT_GT(nearEnd.b, 2 * nearEnd.r) << c.name << ": the near end keeps its own colour";
    if (c.farEndFogged) {
      EXPECT_GT(farEnd.r, nearEnd.r + 100) << c.name << ": " << farEnd.r << "," << farEnd.g << "," << farEnd.b;
    } else {
      EXPECT_LT(farEnd.r, nearEnd.r + 50) << c.name << ": " << farEnd.r << "," << farEnd.g << "," << farEnd.b;
    }
  }
}

// A plane has one face and shows from both sides; seen from below it is lit
// as a face turned down, like the bottom of a box.
TEST_F(RenderFrameTest, APlaneSeenFromBelowIsLitLikeTheBottomOfABox) {
  ViewCamera* camera = AddCamera({0, -6, 0}, {-90, 0, 0});  // straight up
  const Colour colour{0.8f, 0.5f, 0.3f, 1.0f};
  AddModel(ShapeKind::Plane, {-1.5f, 0, 0}, {2, 0, 2}, colour)->glossiness = 0.0f;
  AddModel(ShapeKind::Box, {1.5f, 0.05f, 0}, {2, 0.1f, 2}, colour)->glossiness = 0.0f;
  Draw();
  const glm::ivec2 planeAt = PixelOf(*camera, {-1.5f, 0, 0});
  const glm::ivec2 boxAt = PixelOf(*camera, {1.5f, 0, 0});
  const Rgb plane = At(planeAt.x, planeAt.y), box = At(boxAt.x, boxAt.y);
  EXPECT_GT(plane.r, plane.b + 40) << "the plane's underside is drawn in its colour";
  EXPECT_NEAR(plane.r, box.r, 2);
  EXPECT_NEAR(plane.g, box.g, 2);
  EXPECT_NEAR(plane.b, box.b, 2);
}

TEST_F(RenderFrameTest, ModelsOfOneShapeKeepTheirOwnPlacesColoursAndSizes) {
  // Drawn together in one call; each still brings its own transform,
  // size and colour. The small far sphere takes a coarse mesh.
  ViewCamera* camera = AddCamera({0, 0, -10}, {0, 0, 0});
  struct Case {
    glm::vec3 at;
    float size;
    Colour colour;
    bool (*dominates)(Rgb);
  } cases[] = {{{-3, 0, 0}, 1.5f, {0.9f, 0.1f, 0.1f, 1}, RedDominates},
               {{0, 0, 0}, 2.5f, {0.1f, 0.9f, 0.1f, 1}, GreenDominates},
               {{8, 0, 30}, 1.0f, {0.9f, 0.1f, 0.1f, 1}, RedDominates}};
  for (const Case& c : cases) AddModel(ShapeKind::Sphere, c.at, glm::vec3(c.size), c.colour);
  Draw();
  for (const Case& c : cases) {
    const glm::ivec2 centre = PixelOf(*camera, c.at);
    const Rgb got = At(centre.x, centre.y);
    EXPECT_TRUE(c.dominates(got)) << c.at.x << ": " << got.r << "," << got.g << "," << got.b;
  }
  // Just outside the middle sphere's edge the sky shows.
  const glm::ivec2 beside = PixelOf(*camera, {1.4f, 0, 0});
  EXPECT_FALSE(GreenDominates(At(beside.x, beside.y)));
}

TEST_F(RenderFrameTest, ParticlesAndTrailsDrawInTheirColours) {
  ViewCamera* camera = AddCamera({0, 0, -6}, {0, 0, 0});
  SceneObject* spot = world_.CreateObject("Spot");
  auto* emitter = spot->Add<ParticleEmitter>();
  emitter->burstCount = 60;
  emitter->startSpeed = {0, 0};
  emitter->gravity = {0, 0, 0};
  emitter->radius = 0.2f;
  emitter->lifetime = {5, 5};
  emitter->startSize = emitter->endSize = 1.0f;
  emitter->startColour = emitter->endColour = {0.9f, 0.1f, 0.1f, 1.0f};
  emitter->Play();
  SceneObject* streak = world_.CreateObject("Streak");
  auto* trail = streak->Add<MotionTrail>();
  trail->lifetime = 5.0f;
  trail->startWidth = trail->endWidth = 0.6f;
  trail->startColour = trail->endColour = {0.1f, 0.9f, 0.1f, 1.0f};
  for (int i = 0; i <= 8; ++i) {
    streak->GetTransform().SetLocalPosition({-2.0f + 0.5f * i, 1.5f, 0});
    Draw();
  }
  const glm::ivec2 particles = PixelOf(*camera, {0, 0, 0});
  EXPECT_TRUE(RedDominates(At(particles.x, particles.y)));
  for (float x : {-1.2f, 0.3f, 1.4f}) {
    const glm::ivec2 p = PixelOf(*camera, {x, 1.5f, 0});
    const Rgb c = At(p.x, p.y);
    EXPECT_TRUE(GreenDominates(c)) << "trail at x " << x << ": " << c.r << " " << c.g << " " << c.b;
  }
  const glm::ivec2 beside = PixelOf(*camera, {0.3f, 2.6f, 0});
  EXPECT_FALSE(GreenDominates(At(beside.x, beside.y))) << "the ribbon is 0.6 wide";
}

// --- UI

class RenderUITest : public RenderFrameTest {
 protected:
  // A canvas whose units are pixels on this screen.
  SceneObject* MakeCanvas() {
    SceneObject* root = world_.CreateObject("Canvas");
    root->Add<UICanvas>()->referenceSize = {float(kWidth), float(kHeight)};
    return root;
  }
  // A rectangle of this size centred on the screen.
  SceneObject* MakeRect(SceneObject* parent, glm::vec2 size) {
    SceneObject* o = world_.CreateObject("Rect", parent);
    auto* rect = o->Add<UIRect>();
    rect->size = size;
    rect->ApplyLayout();
    return o;
  }
  UIImage* MakeImage(SceneObject* parent, glm::vec2 size, Colour colour, std::string sprite = "") {
    auto* image = MakeRect(parent, size)->Add<UIImage>();
    image->colour = colour;
    image->sprite = std::move(sprite);
    return image;
  }
  // The rectangle of a centred box, in picture pixels (y from the top).
  static glm::ivec4 Centred(glm::vec2 size) {
    return {kWidth / 2 - int(size.x) / 2, kHeight / 2 - int(size.y) / 2, int(size.x), int(size.y)};
  }
};

bool IsWhite(Rgb c) { return c.r > 240 && c.g > 240 && c.b > 240; }

TEST_F(RenderUITest, FillsShowTheirShareOfTheImage) {
  struct Case {
    UIFillMethod method;
    UIFillOrigin origin;
    // Which part should be filled, from uv in 0..1 from the lower left.
    std::function<bool(glm::vec2)> filled;
  } cases[] = {
      {UIFillMethod::Horizontal, UIFillOrigin::Left, [](glm::vec2 uv) { return uv.x < 0.5f; }},
      {UIFillMethod::Horizontal, UIFillOrigin::Right, [](glm::vec2 uv) { return uv.x > 0.5f; }},
      {UIFillMethod::Vertical, UIFillOrigin::Bottom, [](glm::vec2 uv) { return uv.y < 0.5f; }},
      {UIFillMethod::Vertical, UIFillOrigin::Top, [](glm::vec2 uv) { return uv.y > 0.5f; }},
      // From the top, clockwise, half a turn: the right half.
      {UIFillMethod::Radial, UIFillOrigin::Top, [](glm::vec2 uv) { return uv.x > 0.5f; }},
  };
  const glm::vec2 size(400, 200);
  const glm::ivec4 box = Centred(size);
  for (const Case& c : cases) {
    SceneObject* canvas = MakeCanvas();
    UIImage* image = MakeImage(canvas, size, {1, 1, 1, 1});
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->SetFillAmount(0.5f);
    Draw();
    int white = 0, wrong = 0, total = 0;
    // Every 4th pixel, keeping 3 pixels off the edges and the dividing line.
    for (int y = box.y + 3; y < box.y + box.w - 3; y += 4)
      for (int x = box.x + 3; x < box.x + box.z - 3; x += 4) {
        const glm::vec2 uv((x + 0.5f - box.x) / box.z, 1.0f - (y + 0.5f - box.y) / box.w);
        if (std::abs(uv.x - 0.5f) * box.z < 3 || std::abs(uv.y - 0.5f) * box.w < 3) continue;
        const bool isWhite = IsWhite(At(x, y));
        white += isWhite;
        wrong += isWhite != c.filled(uv);
        ++total;
      }
    EXPECT_EQ(wrong, 0) << "method " << int(c.method) << " origin " << int(c.origin);
    EXPECT_NEAR(double(white) / total, 0.5, 0.03) << "method " << int(c.method);
    world_.Destroy(canvas);
  }
}

TEST_F(RenderUITest, TextDrawsInsideItsRectangleOnly) {
  SceneObject* canvas = MakeCanvas();
  const glm::vec2 size(420, 140);
  MakeImage(canvas, {kWidth, kHeight}, {1, 1, 1, 1});  // a white page behind
  auto* text = MakeRect(canvas, size)->Add<UIText>();
  text->text = "HOOP";
  text->fontSize = 100.0f;
  text->colour = {0, 0, 0, 1};
  Draw();
  const glm::ivec4 box = Centred(size);
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; y += 2)
    for (int x = 0; x < kWidth; x += 2) {
      if (IsWhite(At(x, y))) continue;
      const bool in = x >= box.x && x < box.x + box.z && y >= box.y && y < box.y + box.w;
      (in ? inside : outside) += 1;
    }
  EXPECT_GT(inside, 500) << "the glyphs cover part of the rectangle";
  EXPECT_EQ(outside, 0);
}

TEST_F(RenderUITest, SpritesDrawTheirShapeWithinTheirRectangle) {
  for (const char* sprite :
       {"button", "panel", "badge", "settings", "vibration_on", "vibration_off"}) {
    SceneObject* canvas = MakeCanvas();
    MakeImage(canvas, {kWidth, kHeight}, {1, 1, 1, 1});
    const glm::vec2 size(300, 200);
    MakeImage(canvas, size, {0.9f, 0.1f, 0.1f, 1}, sprite);
    Draw();
    const glm::ivec4 box = Centred(size);
    int red = 0;
    for (int y = box.y; y < box.y + box.w; y += 2)
      for (int x = box.x; x < box.x + box.z; x += 2) red += RedDominates(At(x, y));
    EXPECT_GT(red, 200) << sprite;
    // Rounded corners and icons leave the rectangle's corner uncovered.
    EXPECT_FALSE(RedDominates(At(box.x + 1, box.y + 1))) << sprite;
    // Nothing red lands far outside the rectangle.
    EXPECT_FALSE(RedDominates(At(box.x - 40, kHeight / 2))) << sprite;
    world_.Destroy(canvas);
  }
}

}  // namespace
}  // namespace sky
