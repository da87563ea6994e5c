// The bouncing character on a flat course: landings, the slam window and
// the streak, trampolines, hazards and death.
#include "bounce/player.h"

#include "bounce/ragdoll.h"
#include "bounce_fixture.h"
#include "platform/log.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

TEST(PlayerTest, LandingPlacesTheCharacterAboveTheGround) {
  BounceCourse c;
  c.Start();
  ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam; }));
  EXPECT_NEAR(c.Y(), 0.5f, 1e-4f);  // groundDetectionHeight above the hit
  EXPECT_FLOAT_EQ(c.player->motionDirection.y, 14.0f);
  EXPECT_NEAR(c.X(), 6.0f, 1e-4f);  // the round start's forward jump
  EXPECT_NEAR(c.player->curMaxHeight, 0.5f + 14.0f * 14.0f / 40.0f * 0.5f, 1e-4f);
}

TEST(PlayerTest, TapsBeforeTheFirstLandingAndDuringAJumpAreIgnored) {
  BounceCourse c;
  c.Start();
  c.Tap();
  EXPECT_FALSE(c.player->slammed);
  ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam; }));
  c.Tap();
  EXPECT_TRUE(c.player->slammed);
  c.world->Frames(2);
  EXPECT_FALSE(c.player->canMoveForward);
  c.Tap();  // a second tap before the next landing
  c.RunUntil([&] { return c.player->canMoveForward; });
  EXPECT_NEAR(c.X(), 12.0f, 1e-4f);
}

TEST(PlayerTest, SlamWindowDecidesTheStreak) {
  struct Case {
    const char* name;
    float belowTop;  // tap when this far below the predicted top
    bool rising;
    int expectMultiplier;
  };
  // The window's bound itself counts as inside.
  const std::vector<Case> cases = {
      {"near the top", 0.2f, true, 2},
      {"at the window's bound, rising", 1.0f, true, 2},
      {"below the window, rising", 2.0f, true, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BounceCourse c;
    c.Start();
    ASSERT_TRUE(c.WaitForHeightBelowTop(k.belowTop, k.rising));
    c.Tap();
    c.world->Frames(2);
    EXPECT_EQ(c.player->GetCurMultiplier(), k.expectMultiplier);
  }
}

TEST(PlayerTest, StreakRisesFallsAndMissesOncePerFall) {
  BounceCourse c;
  c.Start();
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(c.WaitForHeightBelowTop(0.1f, true));
    c.Tap();
    c.world->Frames(2);
  }
  EXPECT_EQ(c.player->GetCurMultiplier(), 3);
  EXPECT_FLOAT_EQ(c.player->curBouncePower, 16.0f);
  // No tap: the fall passes the window once, costing exactly one step.
  ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam; }));
  ASSERT_TRUE(c.RunUntil([&] { return c.player->motionDirection.y < 0.0f && c.player->lostStreak; }));
  EXPECT_EQ(c.player->GetCurMultiplier(), 2);
  ASSERT_TRUE(c.RunUntil([&] { return !c.player->lostStreak; }));  // landed
  EXPECT_EQ(c.player->GetCurMultiplier(), 2);
  // A wrong slam from 2 drops to 1 and restores the bounce power exactly.
  ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam && c.player->motionDirection.y > 10.0f; }));
  c.Tap();
  c.world->Frames(2);
  EXPECT_EQ(c.player->GetCurMultiplier(), 1);
  EXPECT_EQ(c.player->curBouncePower, c.player->bouncePower);
}

TEST(PlayerTest, TrampolinesLaunchByTheirPowerAndLockTaps) {
  struct Case {
    const char* name;
    float power;
    bool overridePower;
    bool controllable;
    float expectLaunch;
  };
  const std::vector<Case> cases = {
      {"adds to the bounce", 5.0f, false, true, 19.0f},
      {"overrides the bounce", 22.0f, true, false, 22.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BounceCourse c;
    c.AddTrampoline(6.0f, k.power, k.overridePower, k.controllable);
    c.Start();
    ASSERT_TRUE(c.RunUntil([&] { return c.player->trampolineHit; }));
    EXPECT_FLOAT_EQ(c.player->motionDirection.y, k.expectLaunch);
    EXPECT_EQ(c.player->controllable, k.controllable);
    c.world->Frames(3);
    c.Tap();
    EXPECT_EQ(c.player->slammed, k.controllable);
  }
}

TEST(PlayerTest, HazardDuringAJumpKillsAndLosesTheRound) {
  BounceCourse c;
  c.AddBox("Wall", {8.0f, 1.5f, 0.0f}, {0.4f, 3.0f, 3.0f}, kKiller);
  SceneObject* ragdollObject = c.world->CreateObject("Ragdoll", &c.player->Object());
  ragdollObject->SetActive(false);
  c.player->ragdoll = ragdollObject->Add<Ragdoll>();
  int deaths = 0;
  c.player->OnDeath.Add([&] { ++deaths; });
  c.Start();
  ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam; }));
  c.Tap();
  ASSERT_TRUE(c.RunUntil([&] { return c.player->isDead; }, 60));
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(c.round->RoundEnded());
  EXPECT_FALSE(c.round->roundWon);
  EXPECT_EQ(store::GetInt(PlayerPrefKeys::AttemptNumber, 1), 2);
  EXPECT_FALSE(c.player->Object().ActiveSelf());
  EXPECT_TRUE(ragdollObject->ActiveSelf());
  EXPECT_EQ(ragdollObject->Parent(), nullptr);
  c.player->Die({0, 0, 0}, true);  // a second death does nothing
  EXPECT_EQ(deaths, 1);
}

TEST(PlayerTest, ReplacePlanesLaysTilesAlongX) {
  BounceCourse c;
  std::vector<SceneObject*> tiles;
  for (float x : {0.0f, 12.0f, 50.0f, -3.0f}) {
    tiles.push_back(c.world->CreateObject("Tile"));
    tiles.back()->GetTransform().SetLocalPosition({x, 0.0f, 0.0f});
    c.player->groundPlanes.push_back(tiles.back());
  }
  c.player->ReplacePlanes();
  EXPECT_FLOAT_EQ(tiles[2]->GetTransform().LocalPosition().x, 24.0f);
  EXPECT_FLOAT_EQ(tiles[3]->GetTransform().LocalPosition().x, 36.0f);
  c.player->groundPlanes.resize(1);
  log::Recorder logs;
  c.player->ReplacePlanes();
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "at least two"));
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

TEST(PlayerTest, MissedWindowRules) {
  struct Case {
    const char* name;
    bool trampoline;
    bool expectLost;  // the fall after the first launch cost a step
  };
  const std::vector<Case> cases = {
      {"a fall from plain ground passes the window", false, true},
      {"a fall after a trampoline launch costs nothing", true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    BounceCourse c;
    if (k.trampoline) c.AddTrampoline(6.0f, 4.0f, false, true);
    c.Start();
    ASSERT_TRUE(c.RunUntil([&] { return c.player->canSlam; }));
    // Falling, well below the window and not yet landed, without a tap.
    ASSERT_TRUE(c.RunUntil([&] {
      return c.player->motionDirection.y < 0.0f && c.Y() < c.player->curMaxHeight - 1.5f && c.Y() > 0.8f;
    }));
    EXPECT_EQ(c.player->lostStreak, k.expectLost);
    EXPECT_EQ(c.player->GetCurMultiplier(), 1);  // at 1 a loss changes no value
  }
}

}  // namespace
}  // namespace sky::test
