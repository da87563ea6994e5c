// The bot bounces through the tutorial and every regular level without dying
// and wins each at the final trampoline's basket.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/autoplay.h"
#include "bounce/player.h"
#include "bounce/travel_distance.h"
#include "engine/content/content_library.h"
#include "flight/final_trampoline.h"
#include "flight/spline_follower.h"
#include "flow/player_pref_keys.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

const char* kContent = "content";

TEST(BotLevelTest, BotWinsEveryLevelAtTheBasket) {
  for (int scene = 1; scene <= 4; ++scene) {
    SCOPED_TRACE(fmt::format("scene {}", scene));
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    WorldOptions options;
    options.contentDir = kContent;
    World world(options);
    ASSERT_TRUE(world.LoadSceneNow(scene));
    app::Autoplay bot(world, true);
    // The last hazard of the level: the bot must have passed it alive.
    float lastHazard = 0.0f;
    for (const auto& root : world.ActiveScene()->Roots())
      if (root->layer == world.Content().LayerIndex("Killer"))
        lastHazard = std::max(lastHazard, root->GetTransform().Position().x);
    const Player* player = world.FindInScenes<Player>();
    const RoundManager* round = world.FindInScenes<RoundManager>();
    const FinalTrampoline* finalTrampoline = world.FindInScenes<FinalTrampoline>();
    const TravelDistance* travel = world.FindInScenes<TravelDistance>();
    ASSERT_TRUE(player && round && finalTrampoline && travel);
    const SplineFollower* follower = player->Object().Get<SplineFollower>();
    ASSERT_NE(follower, nullptr);
    for (int frame = 0; frame < 90 * 60 && !round->RoundEnded(); ++frame) {
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
      ASSERT_FALSE(player->isDead) << "died at x=" << player->GetTransform().Position().x;
    }
    ASSERT_TRUE(round->RoundEnded()) << "stopped at x=" << player->GetTransform().Position().x;
    EXPECT_TRUE(round->roundWon);
    EXPECT_GT(finalTrampoline->GetTransform().Position().x, lastHazard);
    // The round ends with the character at the end of its flight path,
    // which reads as the level's full display distance.
    const glm::vec3 end = follower->spline->GetPoint(1.0f);
    EXPECT_LT(glm::distance(player->GetTransform().Position(), end), 1e-3f);
    EXPECT_NEAR(travel->GetCurDistance(), finalTrampoline->GetMaxFakeScore(), 0.01f);
    store::Close();
  }
}

}  // namespace
}  // namespace sky::test
