// Animated UI elements and groups: animated and immediate show and hide,
// their events, deactivation when hidden, presses while hiding, and
// staggered groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"
#include "platform/world.h"

namespace sky {
namespace {

// Frames of 1/60 s: 0.25 s is 15 of them; one more covers rounding.
constexpr int kQuarter = 16;

class UIElementTest : public ::testing::Test {
 protected:
  // An own scale of 2 with a hidden scale of 0.5 puts the hidden size at 1. An element left at its
  // hidden scale can then be told from one that went back to its own.
  UIElement* MakeElement(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject* o = world_.CreateObject(name, parent);
    o->GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});
    auto* e = o->Add<UIElement>();
    e->showDuration = 0.25f;
    e->hideDuration = 0.25f;
    e->hiddenScale = 0.5f;
    // With a linear curve the alpha during a show can be worked out from the number of frames.
    e->showCurve = Curve::Linear01();
    Watch(e->OnShowing, name + " showing");
    Watch(e->OnShown, name + " shown");
    Watch(e->OnHiding, name + " hiding");
    Watch(e->OnHidden, name + " hidden");
    return e;
  }
  void Watch(Event<>& event, const std::string& line) {
    // All watched events write to one log, so the order between elements, and between a group and
    // its elements, is checked too.
    event.Add([this, line] { log_.push_back(line); });
  }
  // Taking the log also empties it, so the next check sees only what was raised since.
  std::vector<std::string> TakeLog() { return std::exchange(log_, {}); }

  World world_;
  std::vector<std::string> log_;
};

using Lines = std::vector<std::string>;

TEST_F(UIElementTest, AnimatedShowActivatesFirstAndEndsShown) {
  UIElement* e = MakeElement("panel");
  e->HideImmediate();
  TakeLog();
  ASSERT_FALSE(e->Object().ActiveSelf());

  e->Show();
  EXPECT_TRUE(e->Object().ActiveSelf());
  EXPECT_EQ(e->State(), UIElementState::Showing);
  EXPECT_EQ(e->GetTransform().LocalScale(), glm::vec3(1.0f));  // half of its own scale
  // These values are read before any frame has run, so Show itself must set the starting pose;
  // otherwise the object would be active at full size for a moment.
  EXPECT_EQ(e->Alpha(), 0.0f);
  EXPECT_EQ(TakeLog(), Lines{"panel showing"});

  // Eight frames are 0.133 s of 0.25 s, so a linear alpha is near 0.53.
  world_.Frames(8);
  EXPECT_GT(e->Alpha(), 0.3f);
  EXPECT_LT(e->Alpha(), 0.7f);
  EXPECT_FALSE(e->IsShown());
  world_.Frames(kQuarter - 8);
  EXPECT_TRUE(e->IsShown());
  EXPECT_EQ(e->Alpha(), 1.0f);
  EXPECT_EQ(e->GetTransform().LocalScale(), glm::vec3(2.0f));
  EXPECT_EQ(TakeLog(), Lines{"panel shown"});

  e->Show();  // already shown: nothing happens
  world_.Frames(2);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(UIElementTest, AnimatedHideDeactivatesAtTheEnd) {
  UIElement* e = MakeElement("panel");
  world_.Frames(1);
  ASSERT_TRUE(e->IsShown());  // an active element starts shown

  e->Hide();
  EXPECT_EQ(TakeLog(), Lines{"panel hiding"});
  // Fourteen frames are about 0.233 s, just short of the 0.25 s hide; the two after them carry it
  // past the end.
  world_.Frames(kQuarter - 2);
  EXPECT_TRUE(e->Object().ActiveSelf());
  EXPECT_EQ(e->State(), UIElementState::Hiding);
  world_.Frames(2);
  EXPECT_FALSE(e->Object().ActiveSelf());
  EXPECT_EQ(e->State(), UIElementState::Hidden);
  EXPECT_EQ(e->GetTransform().LocalScale(), glm::vec3(2.0f));  // its own scale again
  EXPECT_EQ(TakeLog(), Lines{"panel hidden"});
  e->Hide();
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(UIElementTest, ImmediateShowAndHideRaiseBothEventsAtOnce) {
  UIElement* e = MakeElement("badge");
  e->HideImmediate();
  EXPECT_FALSE(e->Object().ActiveSelf());
  EXPECT_EQ(TakeLog(), (Lines{"badge hiding", "badge hidden"}));
  e->HideImmediate();
  EXPECT_TRUE(TakeLog().empty());

  e->ShowImmediate();
  EXPECT_TRUE(e->IsShown());
  EXPECT_EQ(e->Alpha(), 1.0f);
  EXPECT_EQ(TakeLog(), (Lines{"badge showing", "badge shown"}));

  // Cutting an animated show short raises only what is still owed.
  e->HideImmediate();
  // This show has already raised its first event when the log is emptied, so only the closing one
  // can follow.
  e->Show();
  TakeLog();
  e->ShowImmediate();
  EXPECT_EQ(TakeLog(), Lines{"badge shown"});
}

// Hides a child element when it wakes, as a manager does with its button.
class HideOnWake : public Component {
 public:
  // The target must be set before this object first becomes active, as there is no null check.
  void OnWake() override { target->HideImmediate(); }
  UIElement* target = nullptr;
};

TEST_F(UIElementTest, AnElementNotYetWokenCanBeHiddenAtOnce) {
  SceneObject* root = world_.CreateObject("Root");
  // With the root inactive, nothing added below wakes yet, which leaves time to set the hider's
  // target.
  root->SetActive(false);
  auto* hider = root->Add<HideOnWake>();
  hider->target = MakeElement("button", root);
  root->SetActive(true);  // the hider wakes before the button does
  EXPECT_FALSE(hider->target->Object().ActiveSelf());
  EXPECT_EQ(hider->target->State(), UIElementState::Hidden);
  EXPECT_EQ(TakeLog(), (Lines{"button hiding", "button hidden"}));
  hider->target->Show();
  world_.Frames(kQuarter);
  EXPECT_TRUE(hider->target->IsShown());
  // The element was hidden before it woke, so its own scale must be known by then; taking the
  // hidden scale for it would end the show at 1.
  EXPECT_EQ(hider->target->GetTransform().LocalScale(), glm::vec3(2.0f));
}

TEST_F(UIElementTest, HidingMidShowTurnsBackFromWhereItWas) {
  UIElement* e = MakeElement("panel");
  e->HideImmediate();
  e->Show();
  world_.Frames(8);
  const float alphaAtTurn = e->Alpha();
  e->Hide();
  world_.Frames(1);
  EXPECT_LT(e->Alpha(), alphaAtTurn);
  // One frame takes off only a small part of the alpha. A hide that jumped to its end would fail
  // this bound, and one that started again from full alpha would fail the check before it.
  EXPECT_GT(e->Alpha(), alphaAtTurn * 0.5f);
  world_.Frames(kQuarter);
  EXPECT_FALSE(e->Object().ActiveSelf());
  // The first two lines come from the immediate hide at the start. No shown event appears, because
  // that show never reached its end.
  EXPECT_EQ(TakeLog(), (Lines{"panel hiding", "panel hidden", "panel showing", "panel hiding",
                              "panel hidden"}));
}

TEST_F(UIElementTest, AnimationsRunWhileGameTimeIsFrozen) {
  UIElement* e = MakeElement("prompt");
  e->HideImmediate();
  // The scale belongs to the clock and not to this world, so it is set back at the end. The check
  // in between is an EXPECT, which lets the test go on to that line even when it fails.
  clock::SetScale(0.0f);
  e->Show();
  world_.Frames(kQuarter);
  EXPECT_TRUE(e->IsShown());
  clock::SetScale(1.0f);
}

TEST_F(UIElementTest, ADeactivationFromAboveFinishesTheAnimation) {
  SceneObject* screen = world_.CreateObject("Screen");
  UIElement* e = MakeElement("panel", screen);
  e->HideImmediate();
  e->Show();
  TakeLog();
  screen->SetActive(false);
  // No frame runs here: the deactivation itself brings the show to its end and raises the event.
  EXPECT_EQ(TakeLog(), Lines{"panel shown"});
  screen->SetActive(true);
  EXPECT_TRUE(e->IsShown());
  EXPECT_EQ(e->GetTransform().LocalScale(), glm::vec3(2.0f));

  e->Hide();
  screen->SetActive(false);
  EXPECT_EQ(TakeLog(), (Lines{"panel hiding", "panel hidden"}));
  screen->SetActive(true);
  // The screen above is active again, so it is the element's own object that is off.
  EXPECT_FALSE(e->Object().ActiveInHierarchy());  // it stays hidden
}

TEST_F(UIElementTest, AHidingScreenLetsPressesThroughAndAHiddenOneIsGone) {
  device::SetScreenSize(1080, 1920);
  auto* canvas = world_.CreateObject("Canvas")->Add<UICanvas>();
  auto* under = world_.CreateObject("Under", &canvas->Object());
  under->Add<UIRect>()->SetSize({400, 400});
  int underClicks = 0, screenClicks = 0;
  under->Add<UIButton>()->OnClick.Add([&] { ++underClicks; });
  UIElement* screen = MakeElement("screen", &canvas->Object());
  screen->Object().Add<UIRect>();
  SceneObject* start = world_.CreateObject("Start", &screen->Object());
  start->Add<UIRect>()->SetSize({100, 100});
  start->Add<UIButton>()->OnClick.Add([&] { ++screenClicks; });
  // The helper doubles the scale; at 1 the start button keeps its 100 units, well inside the 400
  // of the button under it.
  screen->GetTransform().SetLocalScale({1, 1, 1});
  world_.Frames(1);

  auto press = [&] {
    // ScreenCentre gives the same kind of fractions that QueuePress takes. It is asked even while
    // the screen is hidden, so the three presses aim at the start button's place each time.
    world_.GetInput().QueuePress(start->Get<UIRect>()->ScreenCentre());
    world_.Frames(1);
  };
  press();
  screen->Hide();
  // The press is handled in the very first frame of the hide, when the screen is still nearly
  // opaque; it is the state that lets it through, not the alpha.
  press();  // mid-hide: the start button is passed through
  world_.Frames(kQuarter);
  press();  // hidden: gone
  EXPECT_EQ(screenClicks, 1);
  EXPECT_EQ(underClicks, 2);
  device::SetScreenSize(540, 960);
}

TEST_F(UIElementTest, AGroupStaggersItsElementsAndReportsOnceAllAreDone) {
  SceneObject* holder = world_.CreateObject("Screen");
  auto* group = holder->Add<UIElementGroup>();
  // The delay lies between two frame times (0.083 s and 0.1 s), so rounding cannot move a start to
  // another frame.
  group->staggerDelay = 0.09f;  // between frames 5 and 6
  Watch(group->OnShowing, "group showing");
  Watch(group->OnShown, "group shown");
  Watch(group->OnHiding, "group hiding");
  Watch(group->OnHidden, "group hidden");
  for (const char* name : {"a", "b", "c"}) {
    UIElement* e = MakeElement(name, holder);
    e->HideImmediate();
    group->elements.push_back(e);
  }
  TakeLog();

  group->Show();
  EXPECT_EQ(group->State(), UIElementState::Showing);
  EXPECT_EQ(TakeLog(), (Lines{"group showing", "a showing"}));
  // Seven frames are 0.117 s: the second element has started, and the third is not due before 0.18
  // s.
  world_.Frames(7);
  EXPECT_EQ(TakeLog(), Lines{"b showing"});
  // Thirteen frames are 0.217 s, past the third start but before the first element's 0.25 s are
  // over, so no shown event is mixed in.
  world_.Frames(6);
  EXPECT_EQ(TakeLog(), Lines{"c showing"});
  world_.Frames(kQuarter);  // c began at 0.2 s: by 0.48 s everything is in
  EXPECT_TRUE(group->IsShown());
  EXPECT_EQ(TakeLog(), (Lines{"a shown", "b shown", "c shown", "group shown"}));

  group->HideImmediate();
  // The immediate form ignores the delay: each element finishes before the next one begins, and
  // the group's own events enclose them all.
  EXPECT_EQ(TakeLog(), (Lines{"group hiding", "a hiding", "a hidden", "b hiding", "b hidden",
                              "c hiding", "c hidden", "group hidden"}));
  for (const auto& e : group->elements) EXPECT_FALSE(e->Object().ActiveSelf());
  EXPECT_TRUE(holder->ActiveSelf());  // the group's own object stays
}

TEST_F(UIElementTest, AGroupHideWaitsForTheSlowestElement) {
  SceneObject* holder = world_.CreateObject("Screen");
  auto* group = holder->Add<UIElementGroup>();
  Watch(group->OnHidden, "group hidden");
  UIElement* quick = MakeElement("quick", holder);
  UIElement* slow = MakeElement("slow", holder);
  quick->hideDuration = 0.0f;
  slow->hideDuration = 0.5f;
  group->elements = {quick, slow};
  world_.Frames(1);

  group->Hide();
  // A duration of zero ends the hide inside the call, without waiting for a frame.
  EXPECT_FALSE(quick->Object().ActiveSelf());
  world_.Frames(kQuarter);
  // At 0.267 s the quick element is long gone, yet the slow one holds the group back until its 0.5
  // s are over.
  EXPECT_EQ(group->State(), UIElementState::Hiding);
  world_.Frames(kQuarter);
  EXPECT_EQ(group->State(), UIElementState::Hidden);
  EXPECT_EQ(TakeLog(),
            (Lines{"quick hiding", "quick hidden", "slow hiding", "slow hidden", "group hidden"}));
}

TEST_F(UIElementTest, AnEmptyGroupShowsAndHidesAtOnce) {
  auto* group = world_.CreateObject("Empty")->Add<UIElementGroup>();
  Watch(group->OnShowing, "showing");
  Watch(group->OnShown, "shown");
  Watch(group->OnHidden, "hidden");
  group->Show();
  group->Hide();
  // No frame is run in this test, so both calls must finish by themselves; with no element to
  // report back, the group cannot wait for one.
  EXPECT_EQ(TakeLog(), (Lines{"showing", "shown", "hidden"}));
}

}  // namespace
}  // namespace sky
