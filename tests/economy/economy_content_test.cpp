// The shipped levels' economy: the bot shops on the start screen, the end screen pays in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/autoplay.h"
#include "economy/collectibles_manager.h"
#include "economy/currency_manager.h"
#include "economy/upgrades_manager.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

using K = PlayerPrefKeys;

// Plays the start of a shipped level with the bot, once allowed to buy and once limited to the
// controls. The store is seeded with 100 cash and a finished tutorial before the scene loads.
// Frames then run until the round starts, and the saved step counts and the cash left show what
// the bot bought. The same round is then ended to check that its collected cash reaches the wallet
// and the bar.
struct ShopCase {
  const char* name;
  bool gameplay;  // --autoplay rather than --autoplay=controls
};

class ShopTest : public ::testing::TestWithParam<ShopCase> {};

TEST_P(ShopTest, BotBuysTheCheapestStepOnlyWhenItPlays) {
  const bool gameplay = GetParam().gameplay;
  store::Close();
  store::SetInt(K::FinishedTutorialLevel, 1);
  store::SetInt("cash", 100);
  {
    // The inner scope destroys the world before the store is closed at the end.
    WorldOptions options;
    options.contentDir = "content";
    World world(options);
    ASSERT_TRUE(world.LoadSceneNow(2));
    app::Autoplay bot(world, gameplay);
    const UpgradesManager* upgrades = UpgradesManager::Instance.Get();
    ASSERT_NE(upgrades, nullptr);
    // The cheapest first step of the three tracks.
    int cheapest = upgrades->trampolineUpgrades.at(0).cost;
    cheapest = std::min(cheapest, upgrades->jumpUpgrades.at(0).cost);
    cheapest = std::min(cheapest, upgrades->cashUpgrades.at(0).cost);
    // The seeded 100 must cover a step, or the buying case would have nothing to buy.
    ASSERT_LE(cheapest, 100);
    RoundManager* round = RoundManager::Instance.Get();
    // At most 600 frames, ten seconds of play, so a bot that doesn't start the round fails the
    // check below instead of looping forever. The bot acts before each frame so that the frame
    // sees its input.
    for (int frame = 0; frame < 600 && !round->GetSummary().started; ++frame) {
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
    }
    ASSERT_TRUE(round->GetSummary().started);
    // The sum over all three tracks leaves open which track was chosen, so equal prices don't
    // matter; the cash left proves that the cheapest price was paid.
    const int bought = store::GetInt(K::TrampolineUpgradeIndex, 0) + store::GetInt(K::JumpUpgradeIndex, 0) +
                       store::GetInt(K::CashUpgradeIndex, 0);
    EXPECT_EQ(bought, gameplay ? 1 : 0);
    const int afterShopping = store::GetInt("cash", 0);
    EXPECT_EQ(afterShopping, gameplay ? 100 - cheapest : 100);

    // The round's cash goes into the wallet when the end screen shows.
    world.Frames(30);
    round->EndRound(false);
    const int collected = CollectiblesManager::Instance->GetCollectedCash();
    // With nothing collected, the sum checked below would hold even without a pay-in.
    EXPECT_GT(collected, 0);
    // Six seconds cover both the wait for the end screen and the bar's counting.
    world.Frames(60 * 6);
    EXPECT_EQ(store::GetInt("cash", 0), afterShopping + collected);
    const CurrencyManager* wallet = CurrencyManager::Instance.Get();
    ASSERT_NE(wallet, nullptr);
    EXPECT_EQ(wallet->currencies.at(0).currencyBar->currencyText->Text(), std::to_string(afterShopping + collected));
  }
  store::Close();
}

INSTANTIATE_TEST_SUITE_P(Bots, ShopTest,
                         ::testing::Values(ShopCase{"Plays", true}, ShopCase{"ControlsOnly", false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sky::test
