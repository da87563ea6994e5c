// Buttons: which one a press reaches (canvas order, hierarchy, inactive,
// non-interactable, blocking images), when the click runs, what the bot
// sees, and OnClick wired in scene data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "platform/world.h"
#include "util/temp_content.h"

namespace sky {
namespace {

class UIButtonTest : public ::testing::Test {
 protected:
  // At this size one canvas unit is one pixel, so the tests can give button boxes and presses in
  // the same numbers.
  UIButtonTest() { device::SetScreenSize(1080, 1920); }
  // The screen size is held by the device and not by the world, so it would carry over into later
  // tests if it were not put back.
  ~UIButtonTest() override { device::SetScreenSize(540, 960); }

  SceneObject* MakeCanvas(int drawOrder) {
    auto* c = world_.CreateObject("Canvas")->Add<UICanvas>();
    c->drawOrder = drawOrder;
    return &c->Object();
  }
  // A button covering a box of the canvas, counting its clicks under `name`.
  UIButton* MakeButton(SceneObject* parent, const std::string& name, glm::vec2 centre,
                       glm::vec2 size = {200, 200}) {
    SceneObject* o = world_.CreateObject(name, parent);
    auto* rect = o->Add<UIRect>();
    // Both anchors sit on the parent's lower-left corner, so `centre` is measured from there, for
    // a nested button too. A child at {100, 100} in a 200 by 200 button is therefore over the
    // middle of that button.
    rect->minAnchor = rect->maxAnchor = {0, 0};
    rect->SetOffset(centre);
    rect->SetSize(size);
    auto* b = o->Add<UIButton>();
    // The name is captured by value, because the click runs long after the parameter is gone.
    b->OnClick.Add([this, name] { clicks_.push_back(name); });
    return b;
  }
  // Presses at a point given in canvas units (scale 1 here) and runs a frame.
  void PressAt(glm::vec2 pixel) {
    // Presses are queued as fractions of the screen with y counted down from the top, while canvas
    // units count up from the bottom. The point {300, 300} becomes about {0.278, 0.844}.
    world_.GetInput().QueuePress({pixel.x / 1080.0f, 1.0f - pixel.y / 1920.0f});
    world_.Frames(1);
  }

  World world_;
  std::vector<std::string> clicks_;
};

// The order of the recorded names matters: each entry stands for one press below, and the press on
// empty canvas leaves none.
TEST_F(UIButtonTest, TheTopmostButtonTakesThePress) {
  SceneObject* low = MakeCanvas(0);
  SceneObject* high = MakeCanvas(5);
  MakeButton(high, "high", {300, 300});
  MakeButton(low, "low", {300, 300});  // enabled later, drawn below all the same
  MakeButton(low, "back", {700, 700});
  MakeButton(low, "front", {700, 700});  // a later sibling draws over an earlier one
  UIButton* parent = MakeButton(low, "parent", {300, 1200});
  MakeButton(&parent->Object(), "child", {100, 100}, {50, 50});  // over its parent's centre

  PressAt({300, 300});
  // Both boxes span 600 to 800 on each axis, so only the order of the siblings decides here.
  PressAt({650, 650});
  PressAt({300, 1200});
  // The parent covers 200 to 400 by 1100 to 1300, but the child only 275 to 325 by 1175 to 1225.
  // This point is inside the first and outside the second, so the press falls to the parent.
  PressAt({220, 1120});
  world_.Frames(1);      // no press, no click
  PressAt({900, 1500});  // on nothing
  EXPECT_EQ(clicks_, (std::vector<std::string>{"high", "front", "child", "parent"}));
}

TEST_F(UIButtonTest, InactiveAndNonInteractableButtonsAreNotClicked) {
  SceneObject* canvas = MakeCanvas(0);
  MakeButton(canvas, "below", {500, 500});
  UIButton* above = MakeButton(canvas, "above", {500, 500});

  above->Object().SetActive(false);  // an inactive one is not there at all
  PressAt({500, 500});
  above->Object().SetActive(true);
  above->interactable = false;  // a greyed-out one still covers what is below
  PressAt({500, 500});
  above->interactable = true;
  above->SetEnabled(false);  // nor is a disabled button component
  PressAt({500, 500});
  // Three presses give two clicks: the middle one ends at the greyed-out button and is not handed
  // on to the one below.
  EXPECT_EQ(clicks_, (std::vector<std::string>{"below", "below"}));
  // The lookup agrees with the last press, as the component of the upper button is still disabled.
  // It takes the same screen fractions as a queued press.
  EXPECT_EQ(ui::ButtonAt({500.0f / 1080.0f, 1.0f - 500.0f / 1920.0f})->Object().name, "below");
}

TEST_F(UIButtonTest, ImagesBlockOrPassPressesAndReachTheirButton) {
  SceneObject* canvas = MakeCanvas(0);
  MakeButton(canvas, "below", {500, 500});
  // With zero size no point lies inside the button's own rectangle, so a click on it can only have
  // come through the child image.
  UIButton* iconButton = MakeButton(canvas, "icon", {500, 500}, {0, 0});
  // The button has no area of its own: a press reaches it through its icon.
  SceneObject* icon = world_.CreateObject("Icon", &iconButton->Object());
  icon->Add<UIRect>()->SetSize({100, 100});
  auto* iconImage = icon->Add<UIImage>();
  SceneObject* cover = world_.CreateObject("Cover", canvas);
  auto* coverRect = cover->Add<UIRect>();
  coverRect->minAnchor = coverRect->maxAnchor = {0, 0};
  coverRect->SetOffset({500, 500});
  auto* coverImage = cover->Add<UIImage>();

  PressAt({500, 500});  // the cover stops it
  coverImage->catchesPresses = false;
  PressAt({500, 500});  // through the cover, onto the icon of the "icon" button
  iconImage->catchesPresses = false;
  PressAt({500, 500});  // through both, onto the button below
  // The first press adds no entry, since the cover has no button above it in the tree to pass the
  // press to.
  EXPECT_EQ(clicks_, (std::vector<std::string>{"icon", "below"}));
}

// Records what the frame handlers see of the press and of the clicks.
class PressProbe : public Component {
 public:
  void OnFrame() override {
    if (GetInput().PressBegan()) pressFrames.push_back(clock::FrameIndex());
    // The copy is taken in every frame, so after a run it holds what the last frame saw. A click
    // running after this handler would show up one frame late.
    clicksSeenAtFrame = clicksSoFar;
  }
  std::vector<int64_t> pressFrames;
  int clicksSoFar = 0;
  // Minus one tells a handler that never ran from one that ran and saw no click.
  int clicksSeenAtFrame = -1;
};

TEST_F(UIButtonTest, TheClickRunsBeforeTheFrameAndLeavesThePressToGameplay) {
  SceneObject* canvas = MakeCanvas(0);
  UIButton* button = MakeButton(canvas, "start", {540, 960});
  auto* probe = world_.CreateObject("Probe")->Add<PressProbe>();
  std::vector<int64_t> clickFrames;
  button->OnClick.Add([&] {
    clickFrames.push_back(clock::FrameIndex());
    ++probe->clicksSoFar;
  });
  world_.Frames(2);
  // The index is read before the frame runs and compared with what is recorded during it, so the
  // frame about to run already has this number.
  const int64_t pressFrame = clock::FrameIndex();
  PressAt({540, 960});
  EXPECT_EQ(clickFrames, (std::vector<int64_t>{pressFrame}));
  EXPECT_EQ(probe->pressFrames, (std::vector<int64_t>{pressFrame}));
  // One, and not zero, shows that the click came before the frame handler; the probe also saw the
  // press, so the button did not use it up.
  EXPECT_EQ(probe->clicksSeenAtFrame, 1);
}

TEST_F(UIButtonTest, TheBotSeesClickableButtonsTopmostFirst) {
  SceneObject* canvas = MakeCanvas(0);
  MakeButton(canvas, "left", {270, 480});
  UIButton* covered = MakeButton(canvas, "covered", {810, 480});
  MakeButton(canvas, "cover", {810, 480}, {300, 300});
  MakeButton(canvas, "greyed", {540, 1500})->interactable = false;
  // The box starts at x = 1900, well past the 1080 units of the screen, so the button is left out
  // of the list, as the greyed one is.
  MakeButton(canvas, "offscreen", {2000, 480});
  auto* panel = world_.CreateObject("Panel", canvas)->Add<UIElement>();
  panel->showDuration = 0.5f;
  // The panel has to be hidden first, because an active element starts out shown and Show would
  // then do nothing.
  panel->HideImmediate();
  UIButton* inPanel = MakeButton(&panel->Object(), "inPanel", {540, 1800});
  panel->Show();
  world_.Frames(1);

  std::vector<std::string> names;
  // The checks inside the loop run only for buttons that are listed; the comparison of names after
  // it proves that each of them was reached.
  for (const UIButtonView& v : ui::VisibleButtons()) {
    names.push_back(v.button->Object().name);
    if (v.button.Get() == covered) {
      EXPECT_FALSE(v.reachable);
    }
    if (v.button.Get() == inPanel) {
      EXPECT_FALSE(v.finishedShowing);
    }
    if (v.button->Object().name == "left") {
      EXPECT_TRUE(v.reachable);
      EXPECT_TRUE(v.finishedShowing);
      // 270 of 1080 is 0.25 from the left, and 480 of 1920 from the bottom is 0.75 from the top.
      EXPECT_NEAR(v.centre.x, 0.25f, 1e-5f);
      EXPECT_NEAR(v.centre.y, 0.75f, 1e-5f);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"inPanel", "cover", "covered", "left"}));
  // Forty frames of 1/60 s are about 0.67 s, longer than the panel's 0.5 s show. The front entry
  // is still the button inside the panel.
  world_.Frames(40);
  EXPECT_TRUE(ui::VisibleButtons().front().finishedShowing);
}

// The buttons are found again whenever the tree changes: one switched off,
// one added, one destroyed, each in the very next look.
TEST_F(UIButtonTest, TheBotsLookFollowsTheTree) {
  SceneObject* canvas = MakeCanvas(0);
  UIButton* left = MakeButton(canvas, "left", {270, 480});
  MakeButton(canvas, "right", {810, 480});
  world_.Frames(1);
  // Each call asks for the list anew, so a result never comes from an earlier look.
  const auto names = [] {
    std::vector<std::string> out;
    for (const UIButtonView& v : ui::VisibleButtons()) out.push_back(v.button->Object().name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"right", "left"}));
  left->Object().SetActive(false);
  // No frame runs between the switch and this look, so the list cannot wait for a frame to notice
  // the change.
  EXPECT_EQ(names(), (std::vector<std::string>{"right"}));
  left->Object().SetActive(true);
  UIButton* middle = MakeButton(canvas, "middle", {540, 1500});
  EXPECT_EQ(names(), (std::vector<std::string>{"middle", "right", "left"}));
  world_.Destroy(&middle->Object());
  // Unlike the other changes, the destruction is given one frame before the list is read.
  world_.Frames(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"right", "left"}));
}

TEST(UIButtonScene, AWiredClickReachesTheComponentMethod) {
  // The start button is stretched over the whole canvas by its anchors and zero size. Its two
  // calls go to different kinds of target: one names a component on another object, the other a
  // method of the button's own object.
  const std::string scene = R"({"objects": [
    {"id": "canvas", "name": "Canvas", "components": [{"type": "UICanvas"}], "children": [
      {"id": "label", "name": "Label", "components": [
        {"type": "UIRect"}, {"type": "UIText", "text": "idle"}]},
      {"id": "start", "name": "Start", "components": [
        {"type": "UIRect", "minAnchor": [0, 0], "maxAnchor": [1, 1], "size": [0, 0]},
        {"type": "UIButton", "OnClick": [
          {"target": "label", "component": "UIText", "method": "SetText", "args": ["pressed"]},
          {"target": "start", "method": "SetActive", "args": [false]}]}]}]}]})";
  World world(WorldOptions{test_support::WriteFixtureContent("ui_click", scene)});
  std::string error;
  // A failed load has to end the test here, since the lookups below are dereferenced without a
  // check.
  ASSERT_TRUE(world.LoadSceneNow(0, &error)) << error;
  world.Frames(1);
  world.GetInput().QueuePress({0.5f, 0.5f});
  world.Frames(1);
  EXPECT_EQ(world.FindInScenes<UIText>()->Text(), "pressed");
  // The button switches its own object off from within its click, and the text set by the call
  // listed before it is there as well.
  EXPECT_FALSE(world.FindObject("Canvas/Start")->ActiveSelf());
}

TEST(UIButtonScene, BadUIValuesAreReportedWithFileAndPointer) {
  // The maxAnchor value breaks two rules at once: 1.5 is above 1, and 0.4 lies before the
  // minAnchor's 0.6. Both are expected in the log under the same pointer. The slider fails because
  // its limits are equal, not reversed.
  const std::string scene = R"({"objects": [
    {"id": "canvas", "name": "Canvas", "components": [
      {"type": "UICanvas", "referenceSize": [0, 1920]}], "children": [
      {"id": "a", "name": "A", "components": [
        {"type": "UIRect", "minAnchor": [0.6, 0], "maxAnchor": [0.4, 1.5]},
        {"type": "UIImage", "fillMethod": "Vertical", "fillOrigin": "Left", "fillAmount": 2},
        {"type": "UISlider", "minValue": 1, "maxValue": 1}]}]}]})";
  World world(WorldOptions{test_support::WriteFixtureContent("ui_bad", scene)});
  // The recorder has to exist before the load, or the messages logged during it would be missed.
  log::Recorder recorder;
  std::string error;
  EXPECT_FALSE(world.LoadSceneNow(0, &error));
  // The returned error is checked for the file name only; the separate findings are looked up in
  // the log, so one bad value must not hide the others.
  EXPECT_NE(error.find("fixture.json"), std::string::npos) << error;
  for (const char* expected : {
           "/objects/0/components/0/referenceSize: expected a width and a height greater than 0",
           "/objects/0/children/0/components/0/maxAnchor: expected two numbers from 0 to 1",
           "/objects/0/children/0/components/0/maxAnchor: expected an anchor at or beyond",
           "/objects/0/children/0/components/1/fillOrigin: expected Bottom or Top",
           "/objects/0/children/0/components/1/fillAmount: expected a number from 0 to 1",
           "/objects/0/children/0/components/2/maxValue: expected a number above minValue",
       })
    EXPECT_TRUE(recorder.Contains(LogLevel::Error, expected)) << expected;
}

}  // namespace
}  // namespace sky
