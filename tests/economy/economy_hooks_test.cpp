// The economy in the round: upgrades read at round start, per-jump cash, the pay-in and the reset.
#include <gtest/gtest.h>

#include "bounce/bounce_fixture.h"
#include "economy/collectibles_manager.h"
#include "economy/upgrades_manager.h"
#include "economy_fixture.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

using K = PlayerPrefKeys;

// Checks where the economy meets the round. Saved step counts are written before the managers
// start; at round start the bought steps change the trampolines and the player, and jumps earn
// cash. When the end screen shows, the collected cash moves into the wallet, and going on after a
// win sets the saved tracks back to zero. Frames run between these calls because managers start
// and screens appear over time.
TEST(EconomyHooksTest, RoundStartAppliesBoughtStepsAndCreditsTheFirstJump) {
  BounceCourse c;
  // The count picks one step and doesn't add up the earlier ones: 2 means the second step, worth
  // 5, so the pad goes from 20 to 25 and not to 27.
  store::SetInt(K::TrampolineUpgradeIndex, 2);
  store::SetInt(K::JumpUpgradeIndex, 1);
  SceneObject* u = c.world->CreateObject("Upgrades");
  u->SetActive(false);
  auto* upgrades = u->Add<UpgradesManager>();
  upgrades->trampolineUpgrades = {{2.0f, 0.0f, 10}, {5.0f, 0.0f, 20}};
  upgrades->jumpUpgrades = {{18.0f, 0.0f, 10}};
  u->SetActive(true);
  auto* cash = c.world->CreateObject("Collectibles")->Add<CollectiblesManager>();
  cash->perJumpCash = 3;
  Trampoline* pad = c.AddTrampoline(30.0f, 20.0f, false, true);
  c.world->Frames(1);
  c.Start();
  EXPECT_EQ(pad->power, 25.0f);  // added, not replaced
  EXPECT_EQ(c.player->bouncePower, 18.0f);  // replaced
  EXPECT_EQ(c.player->curBouncePower, 18.0f);
  EXPECT_EQ(cash->GetCollectedCash(), 3);  // the round-start jump earns too
  c.round->OnRoundStart.Raise();
  EXPECT_EQ(pad->power, 30.0f);  // every round start adds again
}

TEST(EconomyHooksTest, WithoutStepsTheAuthoredValuesStay) {
  BounceCourse c;
  c.world->CreateObject("Upgrades")->Add<UpgradesManager>();
  Trampoline* pad = c.AddTrampoline(30.0f, 20.0f, false, true);
  c.world->Frames(1);
  c.Start();
  // 20 is the power given to the pad and 14 the player's own value; with nothing bought neither
  // may change.
  EXPECT_EQ(pad->power, 20.0f);
  EXPECT_EQ(c.player->bouncePower, 14.0f);
}

TEST(EconomyHooksTest, EndScreenPaysInTheRoundsCashAndAWinResetsTheTracks) {
  EconomyWorld w;
  store::SetInt("cash", 40);
  // Count 1 selects the only cash step, worth 4, set up below.
  store::SetInt(K::CashUpgradeIndex, 1);
  w.Wallet();
  w.Upgrades({}, {}, {{4.0f, 0.0f, 5}});
  auto* round = w.world->CreateObject("Round")->Add<RoundManager>();
  round->collectedCashText = w.world->CreateObject("Collected")->Add<UIText>();
  auto* collectibles = w.world->CreateObject("Collectibles")->Add<CollectiblesManager>();
  w.world->Frames(1);
  // The jump brings 4, as the bought step says, and the pickup 5, so the round holds 9 and the
  // wallet goes from 40 to 49.
  collectibles->PerJumpCashCollected();
  collectibles->CashCollected(5);
  round->EndRound(true);
  w.Seconds(1.0);
  EXPECT_EQ(w.Cash(), 40);  // not before the end screen
  // Together with the second before it, this brackets the end screen: no pay-in at 1.0 s, paid by
  // 1.5 s.
  w.Seconds(0.5);
  EXPECT_EQ(round->collectedCashText->Text(), "9");
  EXPECT_EQ(w.Cash(), 49);
  EXPECT_EQ(round->GetSummary().cash, 9);
  w.Seconds(5.0);
  EXPECT_EQ(w.text->Text(), "49");
  round->Next();
  // The default of -1 tells a saved zero from a missing key. The reset touches the tracks only;
  // the cash stays.
  EXPECT_EQ(store::GetInt(K::CashUpgradeIndex, -1), 0);
  EXPECT_EQ(w.Cash(), 49);
}

TEST(EconomyHooksTest, EmptyRoundStillPaysInZero) {
  EconomyWorld w;
  w.Wallet();
  auto* round = w.world->CreateObject("Round")->Add<RoundManager>();
  round->collectedCashText = w.world->CreateObject("Collected")->Add<UIText>();
  // Preset text, so that the "0" below can only have been written by the end screen.
  round->collectedCashText->SetText("authored");
  w.world->CreateObject("Collectibles")->Add<CollectiblesManager>();
  w.world->Frames(1);
  round->EndRound(false);
  w.Seconds(2.0);
  EXPECT_EQ(round->collectedCashText->Text(), "0");
  // The key exists although nothing was earned, so a pay-in of zero still saves the balance.
  EXPECT_TRUE(store::HasKey("cash"));
}

}  // namespace
}  // namespace sky::test
