// Upgrade tests: purchases, the panels, saved counts, the reset and the cash-track generator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "economy_fixture.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

using Step = UpgradesManager::Upgrade;
using K = PlayerPrefKeys;

// Drives UpgradesManager through purchases, saved counts, the reset and the value generator.
// Track() builds steps worth 2, 4, 6 and so on, so a test states only the costs. A purchase has to
// agree in several places, so the tests compare the manager's count, the saved count, the wallet
// and the panel. Counts and cash are seeded before the managers are created, since they are read
// at the start.
std::vector<Step> Track(std::vector<int> costs) {
  std::vector<Step> out;
  for (size_t i = 0; i < costs.size(); ++i) out.push_back({static_cast<float>(i + 1) * 2.0f, 0.0f, costs[i]});
  return out;
}

// While steps remain, the label names the step for sale: with one of two bought it reads "LEVEL 2"
// beside that step's cost. A complete track shows its length and the cost 0. Sprite, colour and
// both object lists switch together, so all of them are checked at once.
void ExpectPanel(const Panel& p, const std::string& level, const std::string& cost, bool maxed) {
  EXPECT_EQ(p.data->levelTxt->Text(), level);
  EXPECT_EQ(p.data->costTxt->Text(), cost);
  EXPECT_EQ(p.data->upgradeIMG->sprite, maxed ? "maxed" : "buy");
  EXPECT_EQ(p.data->levelTxt->colour, maxed ? p.data->maxColor : p.data->nonMaxColor);
  EXPECT_EQ(p.whileOpen->ActiveSelf(), !maxed);
  EXPECT_EQ(p.whenMaxed->ActiveSelf(), maxed);
}

TEST(UpgradesManagerTest, FreshInstallHasNothingBoughtAndShowsFirstCosts) {
  EconomyWorld w;
  w.Wallet();
  UpgradesManager& u = w.Upgrades(Track({10, 20}), Track({15}), {});
  // With a count of zero there is no current step and the getters return null, which callers must
  // handle.
  EXPECT_EQ(u.GetCurrentTrampolineUpgrade(), nullptr);
  EXPECT_EQ(u.GetCurrentJumpUpgrade(), nullptr);
  EXPECT_EQ(u.GetCurrentCashUpgrade(), nullptr);
  ExpectPanel(w.trampolinePanel, "LEVEL 1", "10", false);
  ExpectPanel(w.jumpPanel, "LEVEL 1", "15", false);
  ExpectPanel(w.cashPanel, "LEVEL 0", "0", true);  // an empty track is complete
}

TEST(UpgradesManagerTest, BuyingAFiveStepTrackToTheEnd) {
  EconomyWorld w;
  // Exactly 10 + 20 + 30 + 40 + 50, so a final balance of 0 means that each cost was taken once.
  store::SetInt("cash", 150);
  w.Wallet();
  UpgradesManager& u = w.Upgrades(Track({10, 20, 30, 40, 50}));
  // Set only now because Upgrades() creates the analytics manager. The number ends up in the event
  // names as "Level5".
  w.analytics->curLoadedLevel = 5;
  analytics::Recorder reports;
  for (int i = 0; i < 5; ++i) u.UpgradeTrampoline();
  EXPECT_EQ(w.Cash(), 0);
  EXPECT_EQ(u.trampolineUpgradeIndex, 5);
  EXPECT_EQ(store::GetInt(K::TrampolineUpgradeIndex, 0), 5);
  ASSERT_NE(u.GetCurrentTrampolineUpgrade(), nullptr);
  // The current step is the last one bought: count 5 is element 4, which costs 50.
  EXPECT_EQ(u.GetCurrentTrampolineUpgrade()->cost, 50);
  ASSERT_FALSE(reports.Reports().empty());
  // The event carries the count after the purchase, so the first one is UL_1.
  EXPECT_EQ(reports.Reports().front().event, "Upgrade:Level5:Trampoline:UL_1");
  EXPECT_EQ(reports.Reports().back().event, "Upgrade:Level5:Trampoline:UL_5");
  ExpectPanel(w.trampolinePanel, "LEVEL 5", "0", true);
  // With a full wallet, only the completed track can be the reason for refusing the sixth
  // purchase.
  store::SetInt("cash", 500);
  u.UpgradeTrampoline();
  EXPECT_EQ(w.Cash(), 500);
  EXPECT_EQ(u.trampolineUpgradeIndex, 5);
}

struct PriceCase {
  const char* name;
  int cash;
  bool bought;
};

class PriceTest : public ::testing::TestWithParam<PriceCase> {};

// The first step costs 25: a balance of 25 buys it and leaves 0, while 24 is refused. A refusal
// must leave the count, the cash, the panel and the saved key as they were.
TEST_P(PriceTest, PurchaseNeedsTheWholeCost) {
  const PriceCase& c = GetParam();
  EconomyWorld w;
  store::SetInt("cash", c.cash);
  w.Wallet();
  UpgradesManager& u = w.Upgrades({}, Track({25, 40}), {});
  log::Recorder logs;
  u.UpgradeJump();
  EXPECT_EQ(u.jumpUpgradeIndex, c.bought ? 1 : 0);
  EXPECT_EQ(w.Cash(), c.bought ? c.cash - 25 : c.cash);
  // -1 is the default for a missing key, so a refused purchase must not even save a zero.
  EXPECT_EQ(store::GetInt(K::JumpUpgradeIndex, -1), c.bought ? 1 : -1);
  ExpectPanel(w.jumpPanel, c.bought ? "LEVEL 2" : "LEVEL 1", c.bought ? "40" : "25", false);
  EXPECT_EQ(logs.Contains("[Analysis Event]: Upgrade:Level0:Jump:UL_1"), c.bought);
}

INSTANTIATE_TEST_SUITE_P(Cash, PriceTest,
                         ::testing::Values(PriceCase{"Exact", 25, true}, PriceCase{"OneShort", 24, false},
                                           PriceCase{"Plenty", 100, true}),
                         [](const auto& info) { return info.param.name; });

struct StoredCase {
  const char* name;
  int stored;
  int expected;
};

class StoredCountTest : public ::testing::TestWithParam<StoredCase> {};

// With three steps a saved 9 is held at 3 and a saved -4 at 0, so an odd saved value can't index
// outside the track.
TEST_P(StoredCountTest, CountIsHeldWithinTheTrack) {
  const StoredCase& c = GetParam();
  EconomyWorld w;
  store::SetInt(K::CashUpgradeIndex, c.stored);
  w.Wallet();
  UpgradesManager& u = w.Upgrades({}, {}, Track({5, 6, 7}));
  EXPECT_EQ(u.cashUpgradeIndex, c.expected);
  const Step* current = u.GetCurrentCashUpgrade();
  EXPECT_EQ(current != nullptr, c.expected > 0);
  if (current) {
    // Counts start at one and the vector at zero: a saved 9 is held at 3 and gives element 2,
    // which costs 7.
    EXPECT_EQ(current->cost, u.cashUpgrades[static_cast<size_t>(c.expected) - 1].cost);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, StoredCountTest,
                         ::testing::Values(StoredCase{"Negative", -4, 0}, StoredCase{"Within", 2, 2},
                                           StoredCase{"Complete", 3, 3}, StoredCase{"PastTheEnd", 9, 3}),
                         [](const auto& info) { return info.param.name; });

TEST(UpgradesManagerTest, ResetStoresZerosAndLeavesThePanels) {
  EconomyWorld w;
  store::SetInt(K::TrampolineUpgradeIndex, 1);
  store::SetInt(K::JumpUpgradeIndex, 1);
  store::SetInt(K::CashUpgradeIndex, 1);
  w.Wallet();
  UpgradesManager& u = w.Upgrades(Track({1, 2}), Track({1, 2}), Track({1, 2}));
  u.ResetUpgrades();
  for (const char* key : {K::TrampolineUpgradeIndex, K::JumpUpgradeIndex, K::CashUpgradeIndex})
    EXPECT_EQ(store::GetInt(key, -1), 0) << key;
  // The reset writes zeros to the store only. The running manager keeps its count of 1, so its
  // panels still offer the second step.
  EXPECT_EQ(u.trampolineUpgradeIndex, 1);
  ExpectPanel(w.cashPanel, "LEVEL 2", "2", false);
}

struct GeneratorCase {
  const char* name;
  size_t length;
  int32_t steps;
  std::vector<float> expected;
};

class CalculateTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(CalculateTest, GrowsEachStepByThePercentage) {
  const GeneratorCase& c = GetParam();
  // Made directly and not through a world, so Calculate() has to work without a scene or a start.
  UpgradesManager u;
  u.steps = c.steps;
  // The -1 marks values that weren't computed, while 77 and 3 must survive: the generator writes
  // upgradeValue and nothing else.
  u.cashUpgrades.assign(c.length, Step{-1.0f, 3.0f, 77});
  log::Recorder logs;
  u.Calculate();
  std::vector<float> values;
  for (const Step& s : u.cashUpgrades) {
    values.push_back(s.upgradeValue);
    EXPECT_EQ(s.cost, 77);
    EXPECT_EQ(s.scoreValue, 3.0f);
  }
  EXPECT_EQ(values, c.expected);
  // Zero steps is refused with an error and the old values stay; an empty track with valid steps
  // is no error.
  EXPECT_EQ(logs.Contains(LogLevel::Error, "Set Cash Upgrades"), c.steps == 0);
  // The logged line is expected only where there is a second step to grow to.
  if (c.length >= 2 && c.steps == 20) {
    EXPECT_TRUE(logs.Contains("80 4 14"));
  }
}

// Each value is 1.4 times the rounded one before it, rounded again: 14 * 1.4 = 19.6 gives 20, and
// 39 * 1.4 = 54.6 gives 55. Whole numbers of this size are exact in a float, so the vectors can be
// compared with ==.
INSTANTIATE_TEST_SUITE_P(
    Tracks, CalculateTest,
    ::testing::Values(GeneratorCase{"TenSteps", 10, 20, {10, 14, 20, 28, 39, 55, 77, 108, 151, 211}},
                      GeneratorCase{"OneStep", 1, 20, {10}}, GeneratorCase{"Empty", 0, 20, {}},
                      GeneratorCase{"ZeroStepsRefuses", 3, 0, {-1, -1, -1}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace sky::test
