// The travel measure: the level between two markers mapped onto the final
// trampoline's display distance, shown in whole metres.
#include <gtest/gtest.h>

#include <memory>

#include "flight/travel_distance.h"
#include "flight/final_trampoline.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace sky::test {
namespace {

// Builds a course of two markers, a character and a label, on which the tests check how a place
// along x becomes a distance in metres. At() moves the character and steps one frame, in which the
// travel measure refreshes its total and the label; reading them without that step would show old
// values. The trampoline supplies the display maximum of 40, and its flight plays no part here.
struct DistanceCourse {
  DistanceCourse() {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "distance");
    trampoline = world->CreateObject("FinalTrampoline")->Add<FinalTrampoline>();
    trampoline->maxFakeScore = 40.0f;
    character = world->CreateObject("Character");
    start = world->CreateObject("Start");
    // The markers differ in height, yet the total is expected to be 80: height does not count.
    start->GetTransform().SetPosition({10, 3, 0});
    end = world->CreateObject("End");
    end->GetTransform().SetPosition({90, 0, 0});
    SceneObject* o = world->CreateObject("Travel");
    label = o->Add<UIText>();
    travel = o->Add<TravelDistance>();
    travel->finalTrampoline = trampoline;
    travel->distanceTxt = label;
    travel->target = character;
    travel->targetStart = start;
    travel->targetEnd = end;
  }
  ~DistanceCourse() {
    world.reset();
    store::Close();
  }
  void At(float x) {
    // Height and depth lie off the line between the markers, so a measure that used them would
    // miss the expected distances.
    character->GetTransform().SetPosition({x, 5, 1});
    world->Frames(1);
  }

  // The raw pointers below refer to objects made in this world and must not be used after it is
  // reset.
  std::unique_ptr<World> world;
  FinalTrampoline* trampoline = nullptr;
  SceneObject* character = nullptr;
  SceneObject* start = nullptr;
  SceneObject* end = nullptr;
  UIText* label = nullptr;
  TravelDistance* travel = nullptr;
};

// The distance is the total minus the gap to the end marker, scaled to 40. At x 35 that is (80 -
// 55) / 80 * 40 = 12.5. The gap has no sign, so x 100 gives (80 - 10) / 80 * 40 = 35, and x 0
// gives (80 - 90) / 80 * 40 = -5.
TEST(TravelDistanceTest, MapsTheCourseOntoTheDisplayDistance) {
  struct Case {
    const char* name;
    float x;
    float distance;
    const char* text;
  };
  // Course of 80 units from x 10 to 90, shown as 0 to 40 metres.
  const Case cases[] = {
      {"at the start marker", 10.0f, 0.0f, "0M"},
      {"half way", 50.0f, 20.0f, "20M"},
      {"at the end marker", 90.0f, 40.0f, "40M"},
      {"a half rounds down to even", 35.0f, 12.5f, "12M"},
      {"a half rounds up to even", 37.0f, 13.5f, "14M"},
      {"before the start is negative", 0.0f, -5.0f, "-5M"},
      {"past the end it falls again", 100.0f, 35.0f, "35M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DistanceCourse course;
    course.At(c.x);
    EXPECT_FLOAT_EQ(course.travel->totalDistance, 80.0f);
    EXPECT_FLOAT_EQ(course.travel->GetCurDistance(), c.distance);
    EXPECT_FLOAT_EQ(course.travel->GetNormalizedDistance(), c.distance / 40.0f);
    EXPECT_EQ(course.label->text, c.text);
  }
}

// The label keeps up frame after frame, also after something else wrote it.
TEST(TravelDistanceTest, TheLabelFollowsEveryFrameAndMendsAForeignText) {
  DistanceCourse course;
  course.At(50.0f);
  EXPECT_EQ(course.label->text, "20M");
  // This is 20.2 metres, which still rounds to the same text.
  course.At(50.4f);
  EXPECT_EQ(course.label->text, "20M");
  // The distance stays the same while the text is replaced, so a label refreshed just on a change
  // of distance would keep the foreign text.
  course.label->text = "elsewhere";
  course.At(50.4f);
  EXPECT_EQ(course.label->text, "20M");
  course.At(52.0f);
  EXPECT_EQ(course.label->text, "21M");
}

TEST(TravelDistanceTest, TheTotalUsesBothHorizontalAxesAndTheRunningMeasureOnlyX) {
  DistanceCourse course;
  course.end->GetTransform().SetPosition({70, 0, 60});  // 60 along x, 60 along z: 84.85 apart
  course.At(10.0f);
  EXPECT_NEAR(course.travel->totalDistance, 84.8528f, 1e-3f);
  // At the start marker's x the gap along x is 60, so 84.85 - 60 = 24.85 units are left, about
  // 11.7 metres on display. With markers apart in z the measure does not begin at 0.
  EXPECT_GT(course.travel->GetCurDistance(), 0.0f);
  // The form with an argument divides it by the display maximum, 20 / 40, wherever the character
  // stands.
  EXPECT_FLOAT_EQ(course.travel->GetNormalizedDistance(20.0f), 0.5f);
}

// Rounding halves away from zero would turn 12.5 into 13 and -2.5 into -3.
TEST(TravelDistanceTest, MetresTextRoundsHalvesToEven) {
  const std::pair<float, const char*> cases[] = {{12.5f, "12M"}, {13.5f, "14M"}, {37.2f, "37M"}, {0.0f, "0M"}, {-2.5f, "-2M"}};
  for (const auto& [metres, text] : cases) EXPECT_EQ(TravelDistance::MetresText(metres), text) << metres;
}

}  // namespace
}  // namespace sky::test
