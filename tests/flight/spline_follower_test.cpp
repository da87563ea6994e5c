// The follower's flight: pacing per physics step, the target on the path,
// the end callback, the launch speed, facing and the editor commands.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>

#include "flight/spline_decorator.h"
#include "flight_fixture.h"
#include "platform/time.h"

namespace sky::test {
namespace {

// Flies a follower along short paths and compares its progress and positions with the spline.
// MovePath with a target and a callback starts the flight; physics steps then raise the progress
// until it reaches 1, which places the object, clears allowed and calls back. FlightCourse records
// the progress and the position at each raise, so the tests can look back at the order of events
// within a step. The editor move, the curve length and the decorator are called directly and need
// no stepping.
TEST(SplineFollowerTest, AFullFlightEndsExactlyOnThePathEndAndCallsBackOnce) {
  FlightCourse course;
  int ends = 0;
  course.follower->MovePath(1.0f, [&] { ++ends; });
  EXPECT_TRUE(course.follower->allowed);
  ASSERT_TRUE(course.RunUntil([&] { return ends > 0; }));
  // Another half second gives a second callback the chance to show up before the count is checked.
  course.world->Frames(30);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(course.follower->allowed);
  ExpectNear(course.Position(), course.spline->GetPoint(1.0f), 1e-5f);
  // One raise per step, each 1 x 0.02 further on.
  ASSERT_FALSE(course.values.empty());
  for (size_t i = 0; i < course.values.size(); ++i)
    EXPECT_NEAR(course.values[i], 0.02f * static_cast<float>(i + 1), 1e-4f);
  // The raised progress may pass 1, while the object itself is placed exactly on the path's end.
  EXPECT_GE(course.values.back(), 1.0f);
}

TEST(SplineFollowerTest, ListenersSeeTheObjectBeforeItMovesInThatStep) {
  FlightCourse course;
  course.follower->MovePath(1.0f, {});
  course.RunUntil([&] { return course.values.size() >= 3; });
  // Entry 1 was recorded during the second raise, when the object still stood where the first
  // value had put it. A listener that reads the position is therefore one step behind the value it
  // receives.
  ExpectNear(course.positionsAtRaise[1], course.spline->GetPoint(course.values[0]));
  ExpectNear(course.positionsAtRaise[2], course.spline->GetPoint(course.values[1]));
}

TEST(SplineFollowerTest, AShortTargetHoldsThenLandsOnItsPointWhenTheParameterReachesOne) {
  FlightCourse course;
  course.follower->lookForward = true;
  int ends = 0;
  course.follower->MovePath(0.5f, [&] { ++ends; });
  // Past the target the object stays on the last sample at or below it.
  ASSERT_TRUE(course.RunUntil([&] { return !course.values.empty() && course.values.back() > 0.7f; }));
  // Taken from the recorded values, not assumed: steps of 0.02 reach 0.5 at the 25th raise, and
  // float rounding may put that sample on either side of the target.
  float lastBelow = 0.0f;
  for (float v : course.values)
    if (v <= 0.5f) lastBelow = v;
  ExpectNear(course.Position(), course.spline->GetPoint(lastBelow));
  // Passing the target does not end the flight; the callback waits until the parameter reaches 1.
  EXPECT_EQ(ends, 0);
  ASSERT_TRUE(course.RunUntil([&] { return ends > 0; }));
  EXPECT_GE(course.values.back(), 1.0f);
  // The end replaces the held sample with the exact target point, hence the tighter tolerance.
  ExpectNear(course.Position(), course.spline->GetPoint(0.5f), 1e-5f);
  // Faced along the end direction of the path, not the target's.
  ExpectNear(course.follower->GetTransform().Forward(), course.spline->GetDirection(1.0f));
}

TEST(SplineFollowerTest, AFinishedFollowerNeverFliesAgain) {
  FlightCourse course;
  course.follower->MovePath(1.0f, {});
  ASSERT_TRUE(course.RunUntil([&] { return !course.follower->allowed; }));
  // Moved far off the path, so that any position written by a second flight would be noticed.
  course.follower->GetTransform().SetPosition({50, 50, 50});
  const size_t raised = course.values.size();
  bool secondEnd = false;
  course.follower->MovePath(1.0f, [&] { secondEnd = true; });
  // Two seconds of frames, twice what a flight at speed 1 takes, so a second flight would have had
  // time to finish.
  course.world->Frames(120);
  EXPECT_FALSE(secondEnd);
  EXPECT_EQ(course.values.size(), raised);
  ExpectNear(course.Position(), {50, 50, 50});
}

TEST(SplineFollowerTest, StopMovementLeavesALaunchedFlightRunning) {
  FlightCourse course;
  bool ended = false;
  course.follower->MovePath(1.0f, [&] { ended = true; });
  // Five frames are about 0.08 seconds, so the one-second flight has only just begun when the stop
  // is requested.
  course.world->Frames(5);
  course.follower->StopMovement();
  EXPECT_TRUE(course.RunUntil([&] { return ended; }));
}

TEST(SplineFollowerTest, TheLaunchSpeedEasesBackToTheCruisingSpeed) {
  struct Case {
    const char* name;
    float shotDuration;
    float firstAdvance;
  };
  // With a step of 0.02 the first advance is 0.5 * 0.02 = 0.01 when cruising and 2 * 0.02 = 0.04
  // at the launch speed.
  const Case cases[] = {
      {"no easing: cruising from the first step", 0.0f, 0.5f * kPhysicsStep},
      {"easing: the first step runs at the launch speed", 1.0f, 2.0f * kPhysicsStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlightCourse course;
    course.follower->speed = 0.5f;
    course.follower->shotSpeed = 2.0f;
    course.follower->shotDuration = c.shotDuration;
    course.follower->MovePath(1.0f, {});
    ASSERT_TRUE(course.RunUntil([&] { return !course.values.empty(); }));
    EXPECT_NEAR(course.values.front(), c.firstAdvance, 1e-4f);
    // After the easing the speed is back where it started.
    course.world->Frames(static_cast<int>(c.shotDuration * 60.0f) + 3);
    // The frames before this cover the easing with three to spare: 63 for one second, 3 for none.
    EXPECT_FLOAT_EQ(course.follower->speed, 0.5f);
  }
}

TEST(SplineFollowerTest, LookForwardFacesAlongThePath) {
  // A straight path along z has the same direction throughout, so the facing can be checked at any
  // moment of the flight.
  FlightCourse course({{0, 0, 0}, {0, 0, 2}, {0, 0, 4}, {0, 0, 6}});
  course.follower->lookForward = true;
  course.follower->MovePath(1.0f, {});
  course.world->Frames(10);
  ExpectNear(course.follower->GetTransform().Forward(), {0, 0, 1}, 1e-4f);
}

TEST(SplineFollowerTest, WhereThePathHasNoTangentTheFacingIsKept) {
  // A path collapsed onto one point has a vanishing derivative everywhere.
  FlightCourse course({{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}});
  course.follower->lookForward = true;
  // A quarter turn differs from the default rotation, so a facing that was reset instead of kept
  // would show.
  course.follower->GetTransform().SetEulerAngles({0, 90, 0});
  const glm::quat before = course.follower->GetTransform().Rotation();
  bool ended = false;
  course.follower->MovePath(1.0f, [&] { ended = true; });
  ASSERT_TRUE(course.RunUntil([&] { return ended; }));
  const glm::quat after = course.follower->GetTransform().Rotation();
  // Normalizing a zero-length direction gives NaN, which would spread into the rotation if the
  // follower used it.
  EXPECT_FALSE(std::isnan(after.w) || std::isnan(after.x));
  EXPECT_NEAR(std::fabs(glm::dot(before, after)), 1.0f, 1e-5f);
  ExpectNear(course.Position(), {1, 2, 3});
}

TEST(SplineFollowerTest, TheEditorMoveBringsTheObjectToThePathStart) {
  FlightCourse course;
  // The shifted spline shows that the start comes from the path's place in the world, not from its
  // raw first point.
  course.spline->GetTransform().SetPosition({4, 0, 0});
  course.follower->MovePath();
  ExpectNear(course.Position(), {4, 0, 0});
  // The call without arguments places the object at once and leaves no flight running.
  EXPECT_FALSE(course.follower->movingEnumerator.IsRunning());
}

TEST(SplineFollowerTest, CurveDistanceSumsTheSampledChords) {
  struct Case {
    const char* name;
    int accuracy;
    float expected;
  };
  const Case cases[] = {
      {"many samples of a straight path", 1000, 6.0f},
      {"one sample measures nothing", 1, 0.0f},
      {"no samples leave the last length", 0, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Evenly spaced points on a line make the chords add up to the length of 6, with no error from
    // curvature.
    FlightCourse course({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
    // No length can be -1, so the case without samples can tell an untouched field from a measured
    // 0.
    course.follower->curveDistance = -1.0f;
    course.follower->curveDistanceAccuracy = c.accuracy;
    course.follower->CalculateCurveDistance();
    EXPECT_NEAR(course.follower->curveDistance, c.expected, 1e-3f);
  }
}

TEST(SplineDecoratorTest, LaysCopiesEvenlyAlongTheSplineAsChildren) {
  FlightCourse course({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}});
  SceneObject* cone = course.world->CreateObject("Cone");
  SceneObject* ring = course.world->CreateObject("Ring");
  SceneObject* holder = course.world->CreateObject("Decor");
  // The holder stands 5 units up, yet the copies are expected at height 0: they are placed at the
  // spline's world points, not relative to their parent.
  holder->GetTransform().SetPosition({0, 5, 0});
  auto* decorator = holder->Add<SplineDecorator>();
  decorator->spline = course.spline;
  // The frequency repeats the whole item list: 2 rounds of 2 items make 4 copies. They are 1 / (4
  // - 1) of the path apart, at x 0, 2, 4 and 6.
  decorator->frequency = 2;
  decorator->items = {cone, ring};
  decorator->Decorate();
  ASSERT_EQ(holder->ChildCount(), 4u);
  const char* names[] = {"Cone", "Ring", "Cone", "Ring"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(holder->Child(i)->name, names[i]);
    // Steps of a third: the last copy sits on the path's end.
    ExpectNear(holder->Child(i)->GetTransform().Position(), {2.0f * static_cast<float>(i), 0, 0});
  }
}

}  // namespace
}  // namespace sky::test
