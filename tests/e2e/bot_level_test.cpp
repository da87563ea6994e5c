// The bot bounces through every regular level without dying.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/autoplay.h"
#include "bounce/player.h"
#include "engine/content/content_library.h"
#include "flow/player_pref_keys.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

const char* kContent = "content";

TEST(BotLevelTest, BotSurvivesEveryLevelToItsEnd) {
  for (int scene = 2; scene <= 4; ++scene) {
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
    ASSERT_NE(player, nullptr);
    for (int frame = 0; frame < 60 * 60 && player->GetTransform().Position().x < lastHazard + 6.0f; ++frame) {
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
      ASSERT_FALSE(player->isDead) << "died at x=" << player->GetTransform().Position().x;
    }
    EXPECT_GT(player->GetTransform().Position().x, lastHazard);
    store::Close();
  }
}

}  // namespace
}  // namespace sky::test
