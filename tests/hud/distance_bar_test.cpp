// The distance bar: the saved best at the start, the animated and the
// immediate end-of-round updates, a new best; and the ground follower.
#include <gtest/gtest.h>

#include <memory>

#include "flight/travel_distance.h"
#include "flight/final_trampoline.h"
#include "hud/distance_bar.h"
#include "hud/distance_bar_follow.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

// A course scaled to 100 m over 100 units; the character stands at `metres`.
struct BarCourse {
  // The saved best is written before the world exists because the bar takes it up when it starts.
  // A best of 0 writes no key and so stands for a first run. The single frame at the end lets the
  // components start, so each test begins with a bar already showing its saved state.
  explicit BarCourse(float savedBest) {
    store::Close();
    if (savedBest > 0.0f) store::SetFloat(PlayerPrefKeys::currentMaxScore, savedBest);
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "bar");
    auto* trampoline = world->CreateObject("FinalTrampoline")->Add<FinalTrampoline>();
    // With the markers 100 units apart, one unit is one metre and the fill is metres divided by
    // 100: standing at x = 40 gives 0.4.
    trampoline->maxFakeScore = 100.0f;
    character = world->CreateObject("Character");
    SceneObject* start = world->CreateObject("Start");
    SceneObject* end = world->CreateObject("End");
    end->GetTransform().SetPosition({100, 0, 0});
    travel = world->CreateObject("Travel")->Add<TravelDistance>();
    travel->finalTrampoline = trampoline;
    travel->target = character;
    travel->targetStart = start;
    travel->targetEnd = end;
    SceneObject* o = world->CreateObject("Bar");
    bar = o->Add<DistanceBar>();
    bar->distanceCalculator = travel;
    bar->fillBar = world->CreateObject("Fill", o)->Add<UIImage>();
    bar->prevSlider = world->CreateObject("Best", o)->Add<UISlider>();
    bar->curSlider = world->CreateObject("Current", o)->Add<UISlider>();
    bar->prevScoreTxt = world->CreateObject("BestText", o)->Add<UIText>();
    bar->curScoreTxt = world->CreateObject("CurrentText", o)->Add<UIText>();
    // The handler captures this, so the course must stay where it was built. The unique_ptr member
    // rules out copying, and the declared destructor keeps a move from being generated.
    bar->OnNewHighscoreSet.Add([this] { ++newBests; });
    world->Frames(1);
  }
  ~BarCourse() {
    // The world goes first, so its components are gone before the store they use is closed.
    world.reset();
    store::Close();
  }
  // The frame after the move lets the components take up the new position before a test asks for
  // an update.
  void RunTo(float metres) {
    character->GetTransform().SetPosition({metres, 0, 0});
    world->Frames(1);
  }
  float Fill() const { return bar->fillBar->fillAmount; }
  bool BestShown() const { return bar->prevSlider->Object().ActiveSelf(); }
  bool CurrentShown() const { return bar->curSlider->Object().ActiveSelf(); }
  float SavedBest() const { return store::GetFloat(PlayerPrefKeys::currentMaxScore, 0.0f); }

  std::unique_ptr<World> world;
  SceneObject* character = nullptr;
  TravelDistance* travel = nullptr;
  DistanceBar* bar = nullptr;
  int newBests = 0;
};

TEST(DistanceBarTest, StartsWithTheSavedBest) {
  struct Case {
    float saved;
    float fill;
    const char* text;
  };
  const Case cases[] = {{0.0f, 0.0f, "0M"}, {40.0f, 0.4f, "40M"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    BarCourse course(c.saved);
    EXPECT_FLOAT_EQ(course.Fill(), c.fill);
    EXPECT_FLOAT_EQ(course.bar->prevSlider->value, c.fill);
    EXPECT_FLOAT_EQ(course.bar->currentMaxScore, c.saved);
    EXPECT_EQ(course.bar->prevScoreTxt->text, c.text);
    EXPECT_EQ(course.bar->curScoreTxt->text, "");
    EXPECT_TRUE(course.BestShown());
    EXPECT_FALSE(course.CurrentShown());
  }
}

TEST(DistanceBarTest, TheAnimatedUpdateFillsAtItsSpeedAndSavesANewBest) {
  BarCourse course(0.0f);
  course.RunTo(40.0f);
  const double start = clock::Now();
  // A run of 40 beats the empty best, so the best marker is hidden and its text emptied within the
  // call. The new best itself is announced only when the fill arrives, which is why the count is
  // still 0 half-way.
  course.bar->UpdateBar();
  EXPECT_TRUE(course.CurrentShown());
  EXPECT_FALSE(course.BestShown());
  EXPECT_EQ(course.bar->prevScoreTxt->text, "");
  // Half-way through its 0.8 seconds the fill is near 0.2.
  course.world->Frames(24);
  EXPECT_NEAR(course.Fill(), 0.2f, 0.03f);
  EXPECT_EQ(course.newBests, 0);
  // Stepping stops on the very frame that raises the event, so the clock read below measures the
  // animation's length. The limit of 120 frames, two seconds, turns a missing event into a failure
  // instead of an endless loop.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 120 && course.newBests == 0; ++i) course.world->Frame(1.0 / 60.0);
    return course.newBests == 1;
  }());
  // A fill of 0.4 in 0.8 s is half the bar per second; the tolerance of 0.05 s allows three
  // frames.
  EXPECT_NEAR(clock::Now() - start, 0.8, 0.05);
  EXPECT_FLOAT_EQ(course.Fill(), 0.4f);
  EXPECT_FLOAT_EQ(course.bar->curSlider->value, 0.4f);
  EXPECT_EQ(course.bar->curScoreTxt->text, "40M");
  EXPECT_FLOAT_EQ(course.SavedBest(), 40.0f);
  // Another second of frames shows that the event is not raised again once the bar has settled.
  course.world->Frames(60);
  EXPECT_EQ(course.newBests, 1);
}

TEST(DistanceBarTest, EqualingTheBestIsNoNewBest) {
  BarCourse course(40.0f);
  course.RunTo(40.0f);
  course.bar->UpdateBar();
  // Two seconds are ample for a fill of 0.4. The comparison with the best is strict, so 40 against
  // 40 keeps the best marker and shows both texts.
  course.world->Frames(120);
  EXPECT_EQ(course.newBests, 0);
  EXPECT_TRUE(course.BestShown());
  EXPECT_EQ(course.bar->prevScoreTxt->text, "40M");
  EXPECT_EQ(course.bar->curScoreTxt->text, "40M");
}

TEST(DistanceBarTest, TheImmediateUpdate) {
  struct Case {
    const char* name;
    float saved;
    float run;
    int newBests;
    bool bestShown;
    float fill;
    float best;
    const char* bestText;
    const char* curText;
  };
  // The fill follows the larger of the best and the run: 25 against 40 keeps 0.4, while 62.5 moves
  // it to 0.625. The current slider goes to the run in each case.
  const Case cases[] = {
      {"short of the best", 40.0f, 25.0f, 0, true, 0.4f, 40.0f, "40M", "25M"},
      {"beyond the best", 40.0f, 62.5f, 1, false, 0.625f, 62.5f, "62M", "62M"},
      {"halves round to even", 0.0f, 13.5f, 1, false, 0.135f, 13.5f, "14M", "14M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BarCourse course(c.saved);
    course.RunTo(c.run);
    course.bar->UpdateBarImmediate();
    EXPECT_EQ(course.newBests, c.newBests);
    EXPECT_EQ(course.BestShown(), c.bestShown);
    EXPECT_TRUE(course.CurrentShown());
    EXPECT_FLOAT_EQ(course.bar->curSlider->value, c.run / 100.0f);
    EXPECT_FLOAT_EQ(course.Fill(), c.fill);
    // The store keeps the unrounded metres; only the texts are rounded. 62.5 becomes "62M" where
    // rounding halves up would give 63, and 13.5 becomes "14M" where cutting off would give 13.
    EXPECT_FLOAT_EQ(course.SavedBest(), c.best);
    EXPECT_EQ(course.bar->prevScoreTxt->text, c.bestText);
    EXPECT_EQ(course.bar->curScoreTxt->text, c.curText);
  }
}

TEST(DistanceBarTest, AZeroRunSettlesAtOnceAndInitializeEmptiesTheBar) {
  BarCourse course(30.0f);
  course.RunTo(0.0f);
  course.bar->UpdateBar();
  // No frame runs between the call and these checks, as a run of 0 leaves nothing to animate. The
  // fill drops from the saved best's 0.3 straight to 0.
  EXPECT_FLOAT_EQ(course.Fill(), 0.0f);
  EXPECT_EQ(course.bar->curScoreTxt->text, "0M");
  course.RunTo(50.0f);
  // This first moves the fill and slider to 0.5, so that the zeros after InitializeBar show a real
  // reset.
  course.bar->UpdateBarImmediate();
  course.bar->InitializeBar();
  EXPECT_FLOAT_EQ(course.Fill(), 0.0f);
  EXPECT_FLOAT_EQ(course.bar->curSlider->value, 0.0f);
}

TEST(DistanceBarFollowTest, StaysOnTheGroundBelowTheTargetAndKeepsItsPlaceOverAGap) {
  BarCourse course(0.0f);
  SceneObject* ground = course.world->CreateObject("Ground");
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  // A box one unit high centred at y = -0.5 has its top at 0, so the marker should rest at the
  // offset, 0.25. It reaches from x = -10 to 10: the target at 4 is above it, the one at 40 is
  // not.
  ground->Add<Collider>()->size = {20, 1, 20};
  SceneObject* o = course.world->CreateObject("Marker");
  o->GetTransform().SetPosition({0, 0, 3});
  auto* follow = o->Add<DistanceBarFollow>();
  follow->groundLayer.bits = 1u;  // Default
  follow->target = course.character;
  follow->yOffset = 0.25f;
  course.character->GetTransform().SetPosition({4, 6, 0});
  course.world->Frames(1);
  // The marker takes x from the target and height from the ground but keeps its own z of 3,
  // although the target is at z = 0.
  EXPECT_EQ(o->GetTransform().Position(), glm::vec3(4, 0.25f, 3));
  course.character->GetTransform().SetPosition({40, 6, 0});  // beyond the ground
  course.world->Frames(1);
  // With no ground below the target the whole position is held, x included, so the marker does not
  // slide along to 40.
  EXPECT_EQ(o->GetTransform().Position(), glm::vec3(4, 0.25f, 3));
}

}  // namespace
}  // namespace sky::test
