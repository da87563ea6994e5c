// The start and end screens and the settings panel of a real level on
// phone, tall-phone and landscape shapes: every panel and control stays on screen, none covers
// another, and every control is big enough to hit with a thumb.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flow/round_manager.h"
#include "platform/device.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

constexpr float kMinTouchPixels = 44.0f;

struct Placed {
  std::string name;
  UIBox box;
};

bool Overlap(const UIBox& a, const UIBox& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

template <class Fn>
void VisitActive(const SceneObject& o, Fn&& fn) {
  if (!o.ActiveInHierarchy()) return;
  fn(o);
  for (size_t i = 0; i < o.ChildCount(); ++i) VisitActive(*o.Child(i), fn);
}

// The bounds of an object's rectangle and of every active rectangle below
// it: a panel's title or price poking out of it counts as the panel.
UIBox Bounds(const SceneObject& object) {
  UIBox out{};
  bool any = false;
  VisitActive(object, [&](const SceneObject& o) {
    const UIRect* rect = o.Get<UIRect>();
    if (!rect) return;
    const UIBox b = rect->ScreenBox();
    if (b.width <= 0.0f || b.height <= 0.0f) return;
    if (!any) {
      out = b;
      any = true;
      return;
    }
    const float x1 = std::max(out.x + out.width, b.x + b.width);
    const float y1 = std::max(out.y + out.height, b.y + b.height);
    out.x = std::min(out.x, b.x);
    out.y = std::min(out.y, b.y);
    out.width = x1 - out.x;
    out.height = y1 - out.y;
  });
  return out;
}

// Every active child of `panel`, each as one placed element.
void AddChildren(const SceneObject* panel, std::vector<Placed>& out) {
  ASSERT_NE(panel, nullptr);
  for (size_t i = 0; i < panel->ChildCount(); ++i) {
    const SceneObject* child = panel->Child(i);
    if (child->ActiveInHierarchy()) out.push_back({child->name, Bounds(*child)});
  }
}

// The gameplay HUD's readouts that show text (the distance under the
// start screen, say).
void AddShownReadouts(const SceneObject* canvas, std::vector<Placed>& out) {
  ASSERT_NE(canvas, nullptr);
  for (size_t i = 0; i < canvas->ChildCount(); ++i) {
    const SceneObject* child = canvas->Child(i);
    const UIText* text = child->Get<UIText>();
    if (child->ActiveInHierarchy() && text && !text->Text().empty())
      out.push_back({child->name, Bounds(*child)});
  }
}

// Inside the safe area (the whole screen without a notch), apart and
// with area.
void ExpectLaidOutCleanly(const std::vector<Placed>& placed, const char* screen) {
  const glm::vec4 safe = device::SafeArea();
  const std::string where =
      fmt::format("{} at {}x{}", screen, device::ScreenWidth(), device::ScreenHeight());
  for (const Placed& p : placed) {
    EXPECT_GT(p.box.width, 0.0f) << p.name << " has no area, " << where;
    EXPECT_TRUE(p.box.x >= safe.x - 0.5f && p.box.y >= safe.y - 0.5f &&
                p.box.x + p.box.width <= safe.x + safe.z + 0.5f &&
                p.box.y + p.box.height <= safe.y + safe.w + 0.5f)
        << p.name << " crosses the edge of the safe area, " << where << ": " << p.box.x << ","
        << p.box.y << " " << p.box.width << "x" << p.box.height;
  }
  for (size_t i = 0; i < placed.size(); ++i)
    for (size_t j = i + 1; j < placed.size(); ++j)
      EXPECT_FALSE(Overlap(placed[i].box, placed[j].box))
          << placed[i].name << " covers " << placed[j].name << ", " << where;
}

void ExpectButtonsBigEnough(const World& world, const char* screen) {
  for (const UIButton* button : world.FindAllInScenes<UIButton>()) {
    if (!button->Object().ActiveInHierarchy()) continue;
    const UIBox box = button->Object().Get<UIRect>()->ScreenBox();
    EXPECT_GE(std::min(box.width, box.height), kMinTouchPixels)
        << button->Object().name << " is too small to touch on the " << screen;
  }
}

struct Shape {
  int w, h;
  // The safe area (x, y from the lower left, width, height); none: all of it.
  glm::vec4 safe{0.0f};
};

class ScreenLayoutTest : public ::testing::TestWithParam<Shape> {
 protected:
  // A returning player (the tutorial done) on this test's screen.
  void UseShape() const {
    const Shape shape = GetParam();
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    device::SetScreenSize(shape.w, shape.h);
    if (shape.safe.z > 0.0f) device::SetSafeArea(shape.safe);
  }
  ~ScreenLayoutTest() override {
    device::SetScreenSize(540, 960);
    device::ClearSafeArea();
    store::Close();
  }
};

TEST_P(ScreenLayoutTest, StartAndEndScreensFitWithoutOverlaps) {
  UseShape();
  World world;
  ASSERT_TRUE(world.LoadSceneNow(2));
  world.Frames(90);  // the start screen has finished showing
  const SceneObject* cashBar = world.FindObject("Level/RoundUI/SafeFrame/CashBar");
  ASSERT_NE(cashBar, nullptr);

  std::vector<Placed> start{{"cash bar", Bounds(*cashBar)}};
  AddChildren(world.FindObject("Level/RoundUI/StartScreen/StartPanel"), start);
  AddShownReadouts(world.FindObject("Level/FlightHud"), start);
  AddShownReadouts(world.FindObject("Level/GameHud"), start);
  // title, hint, three upgrades, the start control and the distance readout
  ASSERT_GE(start.size(), 8u);
  ExpectLaidOutCleanly(start, "start screen");
  ExpectButtonsBigEnough(world, "start screen");

  RoundManager::Instance->StartRound();
  RoundManager::Instance->EndRound(false);
  RoundManager::Instance->RecordBroken();  // the badge shows too, at its widest
  world.Frames(60 * 5);                    // the bar has filled, the cash has landed
  std::vector<Placed> end{{"cash bar", Bounds(*cashBar)}};
  AddChildren(world.FindObject("Level/RoundUI/EndScreen/EndPanel/EndSafe"), end);
  const SceneObject* distance = world.FindObject("Level/EndDistanceBar");
  ASSERT_TRUE(distance && distance->ChildCount() > 0);
  end.push_back({"distance bar", Bounds(*distance->Child(0))});
  AddShownReadouts(world.FindObject("Level/FlightHud"), end);
  AddShownReadouts(world.FindObject("Level/GameHud"), end);
  ASSERT_GE(end.size(), 6u);  // title, cash label, cash, badge, next control, bar
  ExpectLaidOutCleanly(end, "end screen");
  ExpectButtonsBigEnough(world, "end screen");
}

// The settings panel, opened as a player opens it: a press on the header's
// settings button. It covers the start screen on purpose, so only the
// panel itself and its own title, toggles and close control are checked.
TEST_P(ScreenLayoutTest, SettingsPanelFitsWithoutOverlaps) {
  UseShape();
  World world;
  // From the boot scene, which brings the header and the panel with it.
  ASSERT_TRUE(world.LoadSceneNow(0));
  world.Frames(60 * 3);
  ASSERT_EQ(world.ActiveScene()->BuildIndex(), 2);
  const SceneObject* button = world.FindObject("GlobalManager/HudCanvas/SafeArea/Header/SettingsButton");
  ASSERT_TRUE(button && button->ActiveInHierarchy()) << "the start screen shows no settings button";
  world.GetInput().QueuePress(button->Get<UIRect>()->ScreenCentre());
  world.Frames(60);
  const SceneObject* panel = world.FindObject("GlobalManager/HudCanvas/SafeArea/SettingsPanel");
  ASSERT_TRUE(panel && panel->ActiveInHierarchy()) << "the settings button opened nothing";

  ExpectLaidOutCleanly({{"settings panel", Bounds(*panel)}}, "settings panel");
  std::vector<Placed> inside;
  AddChildren(panel, inside);
  ASSERT_GE(inside.size(), 5u);  // title, sound, vibration, music, close
  ExpectLaidOutCleanly(inside, "settings panel");
  ExpectButtonsBigEnough(world, "settings panel");
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenLayoutTest,
                         ::testing::Values(Shape{360, 640}, Shape{540, 960}, Shape{540, 1170},
                                           Shape{540, 1300}, Shape{960, 540}, Shape{1920, 1080},
                                           // a notch above, a gesture bar below
                                           Shape{540, 1170, {0, 30, 540, 1095}},
                                           // landscape, the notch at the left
                                           Shape{1920, 886, {80, 0, 1760, 886}}),
                         [](const auto& info) {
                           const Shape& s = info.param;
                           return fmt::format("{}x{}{}", s.w, s.h,
                                              s.safe.z > 0.0f ? "Notched" : "");
                         });

}  // namespace
}  // namespace sky::test
