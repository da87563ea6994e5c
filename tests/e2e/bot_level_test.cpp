// The bot bounces through the tutorial and every regular level without dying
// (the character, or the thrown ball where a level plays with one) and wins
// each at the final trampoline's basket.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/autoplay.h"
#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "engine/content/content_library.h"
#include "flight/final_trampoline.h"
#include "flight/spline_follower.h"
#include "flight/travel_distance.h"
#include "flow/level_manager.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

const char* kContent = "content";

TEST(BotLevelTest, BotWinsEveryLevelAtTheBasket) {
  // The level order's end, read from the level manager of the first scene.
  int lastLevel = 1;
  for (int scene = 1; scene <= lastLevel; ++scene) {
    SCOPED_TRACE(fmt::format("scene {}", scene));
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    WorldOptions options;
    options.contentDir = kContent;
    World world(options);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    if (const LevelManager* levels = world.FindInScenes<LevelManager>()) lastLevel = levels->lastLevelIndex;
    app::Autoplay bot(world, true);
    // The last hazard of the level: the bot must have passed it alive.
    float lastHazard = 0.0f;
    for (const auto& root : world.ActiveScene()->Roots())
      if (root->layer == world.Content().LayerIndex("Killer"))
        lastHazard = std::max(lastHazard, root->GetTransform().Position().x);
    const Player* player = world.FindInScenes<Player>();
    const Bouncer_V3* ball = world.FindInScenes<Bouncer_V3>();
    const RoundManager* round = world.FindInScenes<RoundManager>();
    const FinalTrampoline* finalTrampoline = world.FindInScenes<FinalTrampoline>();
    const TravelDistance* travel = world.FindInScenes<TravelDistance>();
    ASSERT_TRUE((player || ball) && round && finalTrampoline && travel);
    const SceneObject& flyer = player ? player->Object() : ball->Object();
    const auto dead = [&] { return player ? player->isDead : ball->isDead; };
    const SplineFollower* follower = flyer.Get<SplineFollower>();
    ASSERT_NE(follower, nullptr);
    for (int frame = 0; frame < 90 * 60 && !round->RoundEnded(); ++frame) {
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
      ASSERT_FALSE(dead()) << "died at x=" << flyer.GetTransform().Position().x;
    }
    ASSERT_TRUE(round->RoundEnded()) << "stopped at x=" << flyer.GetTransform().Position().x;
    EXPECT_TRUE(round->roundWon);
    EXPECT_GT(finalTrampoline->GetTransform().Position().x, lastHazard);
    // The round ends with the character at the end of its flight path,
    // which reads as the level's full display distance.
    const glm::vec3 end = follower->spline->GetPoint(1.0f);
    EXPECT_LT(glm::distance(flyer.GetTransform().Position(), end), 1e-3f);
    EXPECT_NEAR(travel->GetCurDistance(), finalTrampoline->GetMaxFakeScore(), 0.01f);
    store::Close();
  }
  EXPECT_GT(lastLevel, 1);
}

}  // namespace
}  // namespace sky::test
