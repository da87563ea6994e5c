// The final trampoline: the launch from its trigger, the dunk along the
// flight, the won round at the path's end, the closing steps and the
// score mappings.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "flight/travel_distance.h"
#include "final_flight_fixture.h"
#include "flight_fixture.h"
#include "platform/log.h"
#include "platform/vibration.h"

namespace sky::test {
namespace {

// Exercises the final launch both as one continuous run and in separate pieces. The flying tests
// let an entry start the flight, then step frames until the round ends; the others call the
// progress, snap, ball and score methods directly, so a threshold can be checked without flying
// there. The follower's progress ties the parts together: it moves the character, raises the flag,
// starts the dunk and at last ends the round. No test reuses the course of another, because flags
// such as triggeredDunk outlast the step that sets them.
TEST(FinalTrampolineTest, FallingIntoTheTriggerFliesTheCharacterIntoAWonRound) {
  FinalFlightCourse course;
  // Created before Start(), so that the launch's request falls within the recorder's lifetime.
  vibration::Recorder vibrations;
  EXPECT_EQ(course.trampoline->GetFinalScore(), 0.0f);
  course.Start();
  // Stops in the frame of the first bounce, so the checks that follow see the state the launch
  // itself leaves behind, not a later stage of the flight.
  ASSERT_TRUE(course.RunUntil([&] { return course.bounces > 0; }));
  EXPECT_FALSE(course.player->canMove);
  EXPECT_EQ(course.trampoline->GetFinalScore(), 200.0f);
  EXPECT_EQ(course.trampoline->GetNormalizedScore(), 1.0f);
  EXPECT_TRUE(course.follower->allowed);
  EXPECT_TRUE(course.launchVFX->IsEmitting());
  EXPECT_EQ(vibrations.Requests(), std::vector<int64_t>{25});
  // The animator gets two frames before its state is read, unlike the flags above, which are
  // checked in the launch frame.
  course.world->Frames(2);
  EXPECT_TRUE(course.animator->IsInState("Flying"));

  ASSERT_TRUE(course.RunUntil([&] { return course.round->RoundEnded(); }, 200));
  EXPECT_TRUE(course.round->roundWon);
  ExpectNear(course.player->GetTransform().Position(), course.spline->GetPoint(1.0f), 1e-4f);
  EXPECT_TRUE(course.trampoline->triggeredDunk);
  EXPECT_TRUE(course.trampoline->dunkVCamPlayed);
  // With path facing switched off, the follower no longer turns the character, which leaves the
  // rotation to the dunk pose checked below.
  EXPECT_FALSE(course.follower->lookForward);
  EXPECT_TRUE(course.animator->IsInState("Dunk"));
  // The turn into the dunk pose takes a tenth of a second.
  course.world->Frames(10);
  const glm::quat pose = glm::quat(glm::radians(glm::vec3(0, 0, -90)));
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::fabs(glm::dot(course.player->GetTransform().LocalRotation(), pose)), 1.0f, 1e-4f);
  // The flag climbed all the way; the last step may overshoot a progress
  // of 1 by up to one step, and the label with it.
  const float last = course.follower->t;
  EXPECT_GE(last, 1.0f);
  EXPECT_LE(last, 1.0f + 0.02f + 1e-4f);
  // Height and label use the raw progress, not one capped at 1. A last value of 1.02 gives a
  // height of 12.2 and 40.8 metres, shown as 41M.
  EXPECT_NEAR(course.flag->GetTransform().Position().y, 2.0f + 10.0f * last, 1e-4f);
  EXPECT_EQ(course.flagBar->scoreTxt->text, TravelDistance::MetresText(last * 40.0f));
}

TEST(FinalTrampolineTest, ASecondEntryRunsTheLaunchAgainButNotASecondFlight) {
  FinalFlightCourse course;
  // An easing of one second is still under way after the ten frames below, so a speed of exactly 3
  // after the second entry shows that the easing began anew.
  course.follower->shotSpeed = 3.0f;
  course.follower->shotDuration = 1.0f;
  // Entries come only from the calls below, not from the character's fall.
  course.relay->layers = LayerMask{};
  vibration::Recorder vibrations;
  log::Recorder logs;
  course.trampoline->OnEnter(nullptr);
  course.world->Frames(10);
  const float before = course.follower->t;
  course.trampoline->OnEnter(nullptr);
  // The launch repeats: its event, its vibration and the launch-speed
  // easing, while the flight goes on from where it was.
  EXPECT_EQ(course.bounces, 2);
  EXPECT_EQ(vibrations.Requests(), (std::vector<int64_t>{25, 25}));
  EXPECT_EQ(course.follower->speed, 3.0f);
  // Compared without tolerance: the entry itself must not advance or reset the progress.
  EXPECT_EQ(course.follower->t, before);
  ASSERT_TRUE(course.RunUntil([&] { return course.round->RoundEnded(); }, 200));
  EXPECT_TRUE(course.round->roundWon);
  // The path ended once.
  const auto dunks = std::count_if(logs.Lines().begin(), logs.Lines().end(),
                                   [](const LogLine& l) { return l.text == "Char DUNKED!"; });
  EXPECT_EQ(dunks, 1);

  // After the finished flight an entry still launches, but nothing moves.
  course.world->Frames(5);
  const glm::vec3 landed = course.player->GetTransform().Position();
  course.trampoline->OnEnter(nullptr);
  course.world->Frames(20);
  EXPECT_EQ(course.bounces, 3);
  ExpectNear(course.player->GetTransform().Position(), landed, 1e-6f);
}

TEST(FinalTrampolineTest, AfterADisableAndEnableTheTriggerNoLongerLaunches) {
  FinalFlightCourse course;
  course.trampoline->SetEnabled(false);
  course.trampoline->SetEnabled(true);
  // Raising the relay's event goes through the subscription, where the test above calls the
  // trampoline's own OnEnter. No bounce therefore shows that enabling did not bring the
  // subscription back.
  course.relay->OnEnter.Raise(nullptr);
  course.world->Frames(5);
  EXPECT_EQ(course.bounces, 0);
  EXPECT_FALSE(course.follower->allowed);
}

TEST(FinalTrampolineTest, TheLastStretchDrivesTheFirstThirtyPercentOfTheDunk) {
  struct Case {
    float value;
    bool dunking;
    float normalizedTime;
  };
  // The times fit (value - 0.8) / 0.2 * 0.3: a value of 0.9 is half way through the last stretch
  // and gives 0.15. The start at 0.8 already counts as dunking, with the animation at time 0.
  const Case cases[] = {{0.5f, false, 0.0f}, {0.8f, true, 0.0f}, {0.9f, true, 0.15f}, {1.0f, true, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // A fresh course per case keeps a dunk triggered by one value from showing up in the next.
    FinalFlightCourse course;
    course.trampoline->OnCharValueChange(c.value);
    EXPECT_EQ(course.trampoline->triggeredDunk, c.dunking);
    EXPECT_EQ(course.animator->IsInState("Dunk"), c.dunking);
    if (c.dunking) {
      EXPECT_NEAR(course.animator->NormalizedTime(0), c.normalizedTime, 1e-5f);
    }
  }
}

TEST(FinalTrampolineTest, TheDunkCameraWaitsForALaunchAndItsThreshold) {
  FinalFlightCourse course;
  course.trampoline->OnCharValueChange(0.95f);
  EXPECT_FALSE(course.trampoline->dunkVCamPlayed);  // not launched: no aim at the end
  // Writing the field gives the trampoline an aim at the path's end without running a launch, so
  // that from here the threshold alone decides.
  course.trampoline->normalizedScore = 1.0f;
  course.trampoline->dunkVCamThreshold = 0.96f;
  course.trampoline->OnCharValueChange(0.95f);
  EXPECT_FALSE(course.trampoline->dunkVCamPlayed);
  // The threshold is inclusive: 0.95 stays below it, while 0.96 itself plays the camera.
  course.trampoline->OnCharValueChange(0.96f);
  EXPECT_TRUE(course.trampoline->dunkVCamPlayed);
}

TEST(FinalTrampolineTest, SnapAndBallReleaseCloseTheDunk) {
  FinalFlightCourse course;
  SceneObject* dunkSpot = course.world->CreateObject("DunkSpot");
  dunkSpot->GetTransform().SetPosition({12, 4, 0});
  // The held ball is a child of the player, so snapping the character carries it along.
  SceneObject* heldBall = course.world->CreateObject("HeldBall", &course.player->Object());
  heldBall->GetTransform().SetLocalPosition({0, 0.4f, 0});
  SceneObject* looseBall = course.world->CreateObject("LooseBall");
  looseBall->Add<Collider>()->shape = ColliderShape::Sphere;
  auto* ballBody = looseBall->Add<Body>();
  // The loose ball starts inactive; DunkBall() has to swap it in for the held one.
  looseBall->SetActive(false);
  int dunks = 0;
  course.trampoline->OnDunk.Add([&] { ++dunks; });
  course.trampoline->dunkTransform = dunkSpot;
  course.trampoline->characterBallTransform = heldBall;
  course.trampoline->characterBallRenderer = heldBall;
  course.trampoline->ballRb = ballBody;
  course.trampoline->ballDunkForce = 5.0f;

  course.trampoline->SnapCharacterToDunkTransform();
  EXPECT_EQ(course.X(), 12.0f);
  EXPECT_EQ(course.Y(), 4.0f);
  // Read after the snap and before the dunk, because this is the point where the loose ball must
  // appear.
  const glm::vec3 ballAt = heldBall->GetTransform().Position();
  course.trampoline->DunkBall();
  EXPECT_EQ(dunks, 1);
  EXPECT_TRUE(looseBall->ActiveSelf());
  EXPECT_FALSE(heldBall->ActiveSelf());
  EXPECT_EQ(looseBall->GetTransform().Position(), ballAt);
  // The velocity is read after a stepped frame, not straight after the call; a negative y means
  // the ball is heading down.
  course.world->Frames(1);
  EXPECT_LT(ballBody->Velocity().y, 0.0f);
}

TEST(FinalTrampolineTest, ScoresMapOntoTheTargetAndDisplayScales) {
  FinalFlightCourse course;
  // The target score is 200, so 50 gives 50 / 200 = 0.25. Scores outside the range are clamped: -5
  // becomes 0 and 300 becomes 1.
  const std::pair<float, float> normalized[] = {{-5.0f, 0.0f}, {50.0f, 0.25f}, {300.0f, 1.0f}};
  for (const auto& [score, expected] : normalized) EXPECT_FLOAT_EQ(course.trampoline->GetNormalizedScore(score), expected);
  // The same quarter on the display scale of 40 is 10.
  EXPECT_FLOAT_EQ(course.trampoline->GetRemappedFakeScore(50.0f), 10.0f);
}

}  // namespace
}  // namespace sky::test
