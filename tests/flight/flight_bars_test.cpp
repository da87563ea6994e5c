// The flight flag and the stamina bar following a flight's progress.
#include <gtest/gtest.h>

#include "final_flight_fixture.h"
#include "flight/stamina_bar.h"
#include "platform/ui_elements.h"

namespace sky::test {
namespace {

// Checks how the flag bar and the stamina bar react to progress, by raising the follower's value
// event by hand instead of flying. A bar has to be registered with the follower and an end value
// first; after that a raise updates the flag's height and label, or the stamina fill. The
// registered end governs the fuse and its sound, but not the climb of the flag.
TEST(FlagBarTest, StartsAtItsStartWithAnEmptyLabel) {
  FinalFlightCourse course;
  EXPECT_EQ(course.flag->GetTransform().Position(), glm::vec3(0, 2, 0));
  EXPECT_EQ(course.flagBar->scoreTxt->text, "");
}

// Progress above 1 is not capped, since the last step of a flight may overshoot: 1.05 gives 2 + 10
// * 1.05 = 12.5 in height and 42 metres.
TEST(FlagBarTest, ProgressRaisesTheFlagAndCountsTheDisplayedDistance) {
  struct Case {
    float value;
    const char* text;
    float height;
  };
  // Display maximum 40; flag from height 2 to 12. Halves go to the even
  // neighbour: 20.5 reads 20, 21.5 reads 22.
  const Case cases[] = {
      {0.5f, "20M", 7.0f},
      {20.5f / 40.0f, "20M", 2.0f + 10.0f * 20.5f / 40.0f},
      {21.5f / 40.0f, "22M", 2.0f + 10.0f * 21.5f / 40.0f},
      {1.01f, "40M", 12.1f},
      {1.05f, "42M", 12.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FinalFlightCourse course;
    course.flagBar->RegisterSplineFollower(1.0f, course.follower);
    course.follower->OnSplineValueChange.Raise(c.value);
    EXPECT_EQ(course.flagBar->scoreTxt->text, c.text);
    const glm::vec3 at = course.flag->GetTransform().Position();
    EXPECT_NEAR(at.y, c.height, 1e-4f);
    EXPECT_EQ(at.x, 0.0f);
  }
}

TEST(FlagBarTest, TheFuseAndSoundRunOnlyBelowTheRegisteredEnd) {
  struct Case {
    float value;
    bool running;
  };
  // The end is exclusive: 0.59 still runs the effects, 0.6 stops them.
  const Case cases[] = {{0.3f, true}, {0.59f, true}, {0.6f, false}, {0.8f, false}, {0.995f, false}};
  // One course serves the whole list, so the effects go from running to stopped. The values must
  // stay in rising order for the height comparison to hold.
  FinalFlightCourse course;
  course.flagBar->RegisterSplineFollower(0.6f, course.follower);
  float lastHeight = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    course.follower->OnSplineValueChange.Raise(c.value);
    EXPECT_EQ(course.flagBar->fuseVFX->IsEmitting(), c.running);
    EXPECT_EQ(course.flagBar->flagSFX->IsPlaying(), c.running);
    // The flag keeps climbing past the end of the effect.
    const float height = course.flag->GetTransform().Position().y;
    EXPECT_GT(height, lastHeight);
    lastHeight = height;
  }
}

TEST(FlagBarTest, PastItsEndAStepStartsNoFuseBurst) {
  FinalFlightCourse course;
  // A burst gives a stray start something visible to leave behind.
  course.flagBar->fuseVFX->burstCount = 6;
  course.flagBar->RegisterSplineFollower(0.6f, course.follower);
  // A start followed by a stop in the same step would leave a burst of
  // sparks behind.
  for (float value : {0.8f, 0.995f, 1.01f}) {
    course.follower->OnSplineValueChange.Raise(value);
    // This asks IsPlaying, not IsEmitting as above, because sparks from a burst could outlive the
    // stop of the emission.
    EXPECT_FALSE(course.flagBar->fuseVFX->IsPlaying()) << value;
    EXPECT_FALSE(course.flagBar->flagSFX->IsPlaying()) << value;
  }
}

TEST(StaminaBarTest, EmptiesWithProgressAndHidesNearTheEnd) {
  FinalFlightCourse course;
  SceneObject* o = course.world->CreateObject("Stamina");
  auto* element = o->Add<UIElement>();
  // With durations of zero, showing and hiding take effect at once and can be checked without
  // stepping frames.
  element->showDuration = 0.0f;
  element->hideDuration = 0.0f;
  auto* bar = o->Add<StaminaBar>();
  bar->fillBarUIE = element;
  bar->fillBarIMG = course.world->CreateObject("Fill", o)->Add<UIImage>();
  course.world->Frames(1);
  bar->RegisterScore(1.0f, course.follower);
  EXPECT_EQ(bar->splineFollower.Get(), course.follower);
  EXPECT_TRUE(element->IsShown());
  course.follower->OnSplineValueChange.Raise(0.25f);
  // The fill is what remains of the flight: 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(bar->fillBarIMG->fillAmount, 0.75f);
  EXPECT_FALSE(bar->barHidden);
  // The bar hides shortly before the end, so it does not depend on a step that reaches 1.
  course.follower->OnSplineValueChange.Raise(0.99f);
  EXPECT_TRUE(bar->barHidden);
  EXPECT_FALSE(element->IsShown());
}

}  // namespace
}  // namespace sky::test
