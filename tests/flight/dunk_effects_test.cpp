// The dunk's bursts on every finish of the build: each effect of the final
// trampoline goes off as the round is won and has died away a couple of
// seconds later.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "flight/final_trampoline.h"
#include "flow/round_manager.h"
#include "platform/particles.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

void CheckDunkBursts(int scene) {
  SCOPED_TRACE(fmt::format("build scene {}", scene));
  store::Close();
  store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
  store::SetInt(PlayerPrefKeys::TapTutorial, 1);
  World world;
  ASSERT_TRUE(world.LoadSceneNow(scene));
  app::Autoplay bot(world, true);
  const FinalTrampoline* finish = world.FindInScenes<FinalTrampoline>();
  ASSERT_TRUE(finish);
  ASSERT_GE(finish->dunkVFX.size(), 2u);
  for (int frame = 0; frame < 60 * 90 && !RoundManager::Instance->roundEnded; ++frame) {
    for (const Ref<ParticleEmitter>& e : finish->dunkVFX)
      ASSERT_FALSE(e->IsPlaying()) << "a burst before the dunk";
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
  }
  ASSERT_TRUE(RoundManager::Instance->roundWon) << "the bot did not finish the level";
  world.Frames(6);
  for (const Ref<ParticleEmitter>& e : finish->dunkVFX)
    EXPECT_GT(e->ParticleCount(), 10) << e->Object().name;
  world.Frames(150);
  for (const Ref<ParticleEmitter>& e : finish->dunkVFX)
    EXPECT_FALSE(e->IsPlaying()) << e->Object().name;
  store::Close();
}

TEST(DunkEffects, BurstAtTheWinAndDieAwayOnBothKindsOfFinish) {
  CheckDunkBursts(2);  // the character's finish
  CheckDunkBursts(5);  // the thrown ball's
}

}  // namespace
}  // namespace sky::test
