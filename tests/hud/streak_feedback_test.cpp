// The feel of a level: a rise of the streak shakes the camera and flashes
// the screen, and landings squash the character's model, all of it in the
// picture only: the same taps give the same bounce, to the bit, with the
// effects switched off.
#include "hud/streak_feedback.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/autoplay.h"
#include "bounce/player.h"
#include "feedback/landing_squash.h"
#include "platform/cameras.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

constexpr int kFirstLevelScene = 2;

class StreakFeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    store::SetInt(PlayerPrefKeys::TapTutorial, 1);
  }
  void TearDown() override { store::Close(); }
};

TEST_F(StreakFeedbackTest, ARiseShakesTheCameraAndFlashesTheScreenThenBothSettle) {
  World world;
  ASSERT_TRUE(world.LoadSceneNow(kFirstLevelScene));
  app::Autoplay bot(world, true);
  const Player* player = world.FindInScenes<Player>();
  const StreakFeedback* feel = world.FindInScenes<StreakFeedback>();
  ASSERT_TRUE(player && feel && feel->flashImage);
  const UIImage& flash = *feel->flashImage;
  for (int frame = 0; frame < 60 * 30; ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
    if (player->GetCurMultiplier() >= 2) break;
    EXPECT_FALSE(flash.Enabled()) << "a flash before any rise, frame " << frame;
  }
  ASSERT_EQ(player->GetCurMultiplier(), 2) << "the bot never raised the streak";
  // The rise happened in this frame's physics step; the feedback reads it
  // in the same frame's update.
  EXPECT_GT(flash.colour.a, 0.1f);
  EXPECT_TRUE(flash.Enabled());
  EXPECT_TRUE(feel->IsFlashing());
  world.Frame(1.0 / 60.0);
  EXPECT_GT(glm::length(CurrentShake()), 0.0f);
  // Both are over well before the next bounce's slam.
  for (int i = 0; i < 24; ++i) world.Frame(1.0 / 60.0);
  EXPECT_FALSE(flash.Enabled()) << "a spent flash still goes to the UI pass";
  EXPECT_FALSE(feel->IsFlashing());
  EXPECT_EQ(CurrentShake(), glm::vec2(0.0f));
}

TEST_F(StreakFeedbackTest, TheShakeGrowsWithTheStreakUpToItsCeiling) {
  StreakFeedback feel;
  feel.shakeAmplitude = 0.3f;
  feel.shakeGrowth = 0.1f;
  feel.maxShakeAmplitude = 0.5f;
  EXPECT_FLOAT_EQ(feel.ShakeFor(2), 0.3f);
  EXPECT_FLOAT_EQ(feel.ShakeFor(3), 0.4f);
  EXPECT_FLOAT_EQ(feel.ShakeFor(30), 0.5f);
  feel.shakeAmplitude = 0.0f;
  EXPECT_EQ(feel.ShakeFor(5), 0.0f);
}

// One run of the first level by the bot: the character's position every
// frame, and whether its model was ever squashed.
struct LevelRun {
  std::vector<glm::vec3> positions;
  std::vector<int> streaks;
  bool squashed = false;
};

LevelRun PlayFirstLevel(bool effects) {
  LevelRun run;
  World world;
  EXPECT_TRUE(world.LoadSceneNow(kFirstLevelScene));
  app::Autoplay bot(world, true);
  Player* player = world.FindInScenes<Player>();
  LandingSquash* squash = world.FindInScenes<LandingSquash>();
  StreakFeedback* feel = world.FindInScenes<StreakFeedback>();
  if (!player || !squash || !feel) {
    ADD_FAILURE() << "the level has no character, squash or streak feedback";
    return run;
  }
  squash->SetEnabled(effects);
  feel->SetEnabled(effects);
  const glm::vec3 colliderSize = player->Object().Get<Collider>()->size;
  for (int frame = 0; frame < 60 * 12 && !player->isDead; ++frame) {
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
    run.positions.push_back(player->GetTransform().Position());
    run.streaks.push_back(player->GetCurMultiplier());
    run.squashed = run.squashed || squash->IsSquashing();
    EXPECT_EQ(player->GetTransform().LocalScale(), glm::vec3(1.0f));
    EXPECT_EQ(player->Object().Get<Collider>()->size, colliderSize);
  }
  return run;
}

TEST_F(StreakFeedbackTest, TheEffectsChangeNothingTheGamePlaysWith) {
  const LevelRun with = PlayFirstLevel(true);
  const LevelRun without = PlayFirstLevel(false);
  EXPECT_TRUE(with.squashed);
  EXPECT_GT(with.streaks.back(), 3);
  ASSERT_EQ(with.positions.size(), without.positions.size());
  for (size_t i = 0; i < with.positions.size(); ++i) {
    ASSERT_EQ(with.positions[i], without.positions[i]) << "frame " << i;
    ASSERT_EQ(with.streaks[i], without.streaks[i]) << "frame " << i;
  }
}

}  // namespace
}  // namespace sky::test
