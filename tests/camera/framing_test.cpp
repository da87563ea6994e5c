// What the camera shows, measured with the renderer's own view of the
// frame: on every level the dunk keeps the hoop, the backboard, the
// character and the ball on screen from the moment the dunk starts to the
// end of the flight, and the opening view keeps the character clear of the
// start screen's panels.
#include <gtest/gtest.h>

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "engine/render/scene_view.h"
#include "flight/final_trampoline.h"
#include "flow/round_manager.h"
#include "platform/content.h"
#include "platform/device.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

// The part of the screen an object covers, in pixels from the lower left,
// from the corners of its shapes' boxes; `behind` when a corner is behind
// the camera.
struct Projected {
  UIBox box{};
  bool behind = false;
  bool any = false;
};

void AddShape(const SceneView& view, const ShapeModel& shape, Projected& out) {
  const glm::mat4& world = shape.Object().GetTransform().WorldMatrix();
  const glm::vec3 half = shape.size * 0.5f;
  const float w = static_cast<float>(device::ScreenWidth());
  const float h = static_cast<float>(device::ScreenHeight());
  for (int i = 0; i < 8; ++i) {
    const glm::vec4 local((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y,
                          (i & 4) ? half.z : -half.z, 1.0f);
    const glm::vec4 clip = view.viewProjection * (world * local);
    if (clip.w <= 0.0f) {
      out.behind = true;
      continue;
    }
    const glm::vec2 pixel((clip.x / clip.w * 0.5f + 0.5f) * w, (clip.y / clip.w * 0.5f + 0.5f) * h);
    if (!out.any) {
      out.box = {pixel.x, pixel.y, 0.0f, 0.0f};
      out.any = true;
      continue;
    }
    const float x1 = std::max(out.box.x + out.box.width, pixel.x);
    const float y1 = std::max(out.box.y + out.box.height, pixel.y);
    out.box.x = std::min(out.box.x, pixel.x);
    out.box.y = std::min(out.box.y, pixel.y);
    out.box.width = x1 - out.box.x;
    out.box.height = y1 - out.box.y;
  }
}

// Every shown shape on or below `object`.
Projected Project(const SceneView& view, const SceneObject& object) {
  Projected out;
  std::vector<ShapeModel*> shapes;
  object.GetAllInChildren<ShapeModel>(shapes, false);
  if (const ShapeModel* own = object.Get<ShapeModel>()) AddShape(view, *own, out);
  for (const ShapeModel* shape : shapes)
    if (shape->IsShown() && &shape->Object() != &object) AddShape(view, *shape, out);
  return out;
}

SceneView ViewOf(const World& world) {
  const SceneDefaults defaults;
  const float aspect = static_cast<float>(device::ScreenWidth()) / device::ScreenHeight();
  return MakeSceneView(world.FindInScenes<ViewCamera>(), nullptr, defaults, aspect, 1024);
}

bool OnScreen(const Projected& p) {
  const float w = static_cast<float>(device::ScreenWidth());
  const float h = static_cast<float>(device::ScreenHeight());
  return p.any && !p.behind && p.box.x >= 0.0f && p.box.y >= 0.0f && p.box.x + p.box.width <= w &&
         p.box.y + p.box.height <= h;
}

std::string Describe(const Projected& p) {
  if (!p.any) return "nothing shown";
  return fmt::format("{:.0f},{:.0f} {:.0f}x{:.0f}{}", p.box.x, p.box.y, p.box.width, p.box.height,
                     p.behind ? " (partly behind the camera)" : "");
}

// The one who bounces and flies: the character, or the thrown ball in the
// levels that have one. Before the throw the thrower holds the ball.
const SceneObject* Hero(const World& world, bool opening) {
  if (const Player* player = world.FindInScenes<Player>()) return &player->Object();
  if (opening)
    if (const SceneObject* thrower = world.FindObject("Thrower")) return thrower;
  if (const Bouncer_V3* ball = world.FindInScenes<Bouncer_V3>()) return &ball->Object();
  return nullptr;
}

void CheckDunk(World& world) {
  app::Autoplay bot(world, true);
  const FinalTrampoline* finish = world.FindInScenes<FinalTrampoline>();
  const SceneObject* hero = Hero(world, false);
  ASSERT_NE(hero, nullptr);
  const SceneObject* basket = nullptr;
  for (size_t i = 0; i < finish->Object().Parent()->ChildCount(); ++i) {
    const SceneObject* child = finish->Object().Parent()->Child(i);
    if (child->Find("Hoop")) basket = child;
  }
  ASSERT_NE(basket, nullptr);
  int framesChecked = 0;
  for (int frame = 0; frame < 60 * 90 && !RoundManager::Instance->roundEnded; ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
    if (!finish->triggeredDunk) continue;
    ++framesChecked;
    const SceneView view = ViewOf(world);
    std::vector<std::pair<const char*, Projected>> parts{
        {"character", Project(view, *hero)}, {"hoop", Project(view, *basket->Find("Hoop"))}};
    if (const SceneObject* board = basket->Find("Backboard"))
      parts.push_back({"backboard", Project(view, *board)});
    if (finish->ballRb && finish->ballRb->Object().ActiveInHierarchy())
      parts.push_back({"loose ball", Project(view, finish->ballRb->Object())});
    for (const auto& [what, p] : parts)
      ASSERT_TRUE(OnScreen(p)) << "the " << what << " leaves the frame " << framesChecked
                               << " frames into the dunk: " << Describe(p);
  }
  EXPECT_TRUE(RoundManager::Instance->roundEnded && RoundManager::Instance->roundWon)
      << "the bot did not finish the level";
  EXPECT_GT(framesChecked, 5);
}

void CheckOpening(World& world) {
  world.Frames(60);  // the start screen has shown
  const SceneObject* hero = Hero(world, true);
  ASSERT_NE(hero, nullptr);
  const UIElementGroup* start = RoundManager::Instance->roundStartScreen_UIEG.Get();
  ASSERT_TRUE(start && start->Object().ChildCount() > 0);
  const SceneObject* panel = start->Object().Child(0);
  for (int frame = 0; frame < 120; frame += 10) {  // two seconds of its idle bounce
    world.Frames(10);
    const Projected body = Project(ViewOf(world), *hero);
    ASSERT_TRUE(OnScreen(body)) << "the character is off screen: " << Describe(body);
    for (size_t i = 0; i < panel->ChildCount(); ++i) {
      const SceneObject* child = panel->Child(i);
      const UIRect* rect = child->Get<UIRect>();
      if (!child->ActiveInHierarchy() || !rect || !child->Get<UIImage>()) continue;
      const UIBox b = rect->ScreenBox();
      const bool overlap = body.box.x < b.x + b.width && b.x < body.box.x + body.box.width &&
                           body.box.y < b.y + b.height && b.y < body.box.y + body.box.height;
      ASSERT_FALSE(overlap) << child->name << " covers the character: " << Describe(body);
    }
  }
}

// The streak label sits in a band above the play: whenever it shows a
// streak, the one who bounces stays below it, trampoline launches and the
// final flight included.
void CheckStreakLabel(World& world) {
  app::Autoplay bot(world, true);
  const SceneObject* hero = Hero(world, false);
  ASSERT_NE(hero, nullptr);
  const UIText* label = nullptr;
  if (const Player* player = world.FindInScenes<Player>()) label = player->multiplierText.Get();
  if (const Bouncer_V3* ball = world.FindInScenes<Bouncer_V3>()) label = ball->multiplierText.Get();
  ASSERT_NE(label, nullptr);
  int shown = 0;
  for (int frame = 0; frame < 60 * 90 && !RoundManager::Instance->roundEnded; ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
    if (label->Text().empty() || !label->Object().ActiveInHierarchy()) continue;
    ++shown;
    const Projected body = Project(ViewOf(world), *hero);
    const UIBox b = label->Object().Get<UIRect>()->ScreenBox();
    const bool overlap = body.any && body.box.x < b.x + b.width &&
                         b.x < body.box.x + body.box.width && body.box.y < b.y + b.height &&
                         b.y < body.box.y + body.box.height;
    ASSERT_FALSE(overlap) << "the streak label " << label->Text()
                          << " covers the character at frame " << frame << ": " << Describe(body)
                          << " against the label's " << b.x << "," << b.y << " " << b.width << "x"
                          << b.height;
  }
  EXPECT_GT(shown, 60) << "the streak never showed";
}

class FramingTest : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  void SetUp() override { device::SetScreenSize(GetParam().x, GetParam().y); }
  void TearDown() override {
    device::SetScreenSize(540, 960);
    store::Close();
  }

  // Runs `check` on a fresh world of every level of the build (the scenes
  // with a final trampoline), each on a fresh save.
  template <class Check>
  void OnEveryLevel(Check check) {
    int levels = 0;
    const int scenes = World().SceneCount();
    for (int scene = 2; scene < scenes; ++scene) {
      store::Close();
      store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
      store::SetInt(PlayerPrefKeys::TapTutorial, 1);
      World world;
      ASSERT_TRUE(world.LoadSceneNow(scene));
      if (!world.FindInScenes<FinalTrampoline>()) continue;  // a development scene
      ++levels;
      SCOPED_TRACE(fmt::format("build scene {} at {}x{}", scene, GetParam().x, GetParam().y));
      check(world);
      if (HasFatalFailure()) return;
    }
    EXPECT_GE(levels, 4);
  }
};

TEST_P(FramingTest, TheDunkStaysInFrameToTheEndOfTheFlightOnEveryLevel) { OnEveryLevel(CheckDunk); }

TEST_P(FramingTest, TheOpeningViewShowsTheCharacterClearOfTheStartPanelsOnEveryLevel) {
  OnEveryLevel(CheckOpening);
}

TEST_P(FramingTest, TheStreakLabelStaysClearOfTheCharacterOnEveryLevel) {
  OnEveryLevel(CheckStreakLabel);
}

// The tutorial is built from the same pieces, so it is framed the same way.
TEST_P(FramingTest, TheTutorialIsFramedLikeALevel) {
  for (auto check : {CheckOpening, CheckDunk, CheckStreakLabel}) {
    store::Close();  // a first run: the tutorial with its frozen prompts
    World world;
    ASSERT_TRUE(world.LoadSceneNow(1));
    ASSERT_TRUE(world.FindInScenes<FinalTrampoline>()) << "the tutorial has no finish";
    check(world);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FramingTest,
                         ::testing::Values(glm::ivec2{540, 960}, glm::ivec2{540, 1300},
                                           glm::ivec2{960, 540}),
                         [](const auto& info) {
                           return fmt::format("{}x{}", info.param.x, info.param.y);
                         });

}  // namespace
}  // namespace sky::test
