// Pay-in animation tests: pooled unit icons, the roll-up, the colour and the icon punch.
#include <gtest/gtest.h>

#include <string>
#include <unordered_map>

#include "economy_fixture.h"
#include "util/orvel_utilities.h"

namespace sky::test {
namespace {

struct PayInCase {
  const char* name;
  int stored;
  int amount;
  int units;  // shown and pooled
};

class PayInTest : public ::testing::TestWithParam<PayInCase> {};

// The balance is paid at once and only the display lags behind. In the largest case the store
// reads 290 straight away while the text still shows 40 and climbs there as the icons land.
TEST_P(PayInTest, UnitsFlyInAndTheTextRollsUpToTheStoredBalance) {
  const PayInCase& c = GetParam();
  EconomyWorld w;
  store::SetInt("cash", c.stored);
  CurrencyManager& wallet = w.Wallet();
  wallet.AddCurrency("cash", c.amount, true);
  EXPECT_EQ(w.Cash(), c.stored + c.amount);  // final before the animation
  w.world->Frames(1);
  EXPECT_EQ(static_cast<int>(wallet.currencies[0].currencyPool.size()), c.units);
  // The number only moves after the first flight, and never past the target.
  EXPECT_EQ(w.text->Text(), std::to_string(c.stored));
  int last = c.stored;
  // Each frame may hold or raise the number but not lower it, which the running value in last
  // checks. With an amount of 0 both bounds meet, so the text must stay at 12 throughout.
  for (int f = 0; f < 300; ++f) {
    w.world->Frames(1);
    const int shown = std::stoi(w.text->Text());
    EXPECT_GE(shown, last);
    EXPECT_LE(shown, c.stored + c.amount);
    last = shown;
  }
  EXPECT_EQ(w.text->Text(), std::to_string(c.stored + c.amount));
  EXPECT_EQ(w.ActiveUnits(), 0);
  // Finished icons are switched off but stay in the pool, so its size is the same as at the start.
  EXPECT_EQ(static_cast<int>(wallet.currencies[0].currencyPool.size()), c.units);
  EXPECT_EQ(w.text->colour, w.item.defaultColor);
  EXPECT_EQ(w.icon->GetTransform().LocalScale(), glm::vec3(1.0f));
}

INSTANTIATE_TEST_SUITE_P(Amounts, PayInTest,
                         ::testing::Values(PayInCase{"Three", 5, 3, 3}, PayInCase{"ManyShowsTen", 40, 250, 10},
                                           PayInCase{"ZeroShowsNone", 12, 0, 0}),
                         [](const auto& info) { return info.param.name; });

// Both curves are made linear so that no easing overshoot can carry an icon outside the distance
// checked below.
TEST(CurrencyAnimationTest, UnitsPopUpNearTheHolderAndLandOnTheIcon) {
  EconomyWorld w;
  CurrencyManager& wallet = w.Wallet();
  wallet.currencyMovementMotionType.MotionType = EaseCurve::Linear;
  wallet.currencyAppearMotionType.MotionType = EaseCurve::Linear;
  wallet.AddCurrency("cash", 4, true);
  const glm::vec3 holder = w.holder->GetTransform().Position();
  const glm::vec3 target = w.icon->GetTransform().Position();
  bool sawPunch = false;
  bool sawTint = false;
  for (int f = 0; f < 200; ++f) {
    for (const auto& unit : wallet.currencies[0].currencyPool) {
      // The pool also holds icons that are switched off, and their positions mean nothing here.
      if (!unit || !unit->ActiveSelf()) continue;
      const glm::vec3 p = unit->GetTransform().Position();
      // Between its pop-up spot (within 180 of the holder) and the icon.
      EXPECT_LE(glm::length(p - holder), 180.0f + glm::length(target - holder) + 1e-3f);
    }
    // The punch and the tint are gone again by the end, so each is remembered from whichever frame
    // shows it.
    sawPunch = sawPunch || w.icon->GetTransform().LocalScale().x > 1.0f;
    sawTint = sawTint || w.text->colour != w.item.defaultColor;
    w.world->Frames(1);
  }
  EXPECT_TRUE(sawPunch);
  EXPECT_TRUE(sawTint);
  EXPECT_EQ(w.ActiveUnits(), 0);
}

// Taking an icon that is still active would cut its flight short, so the second pay-in has to grow
// the pool from 3 to 4. Its other two icons are not out yet at that point, and the text must still
// end on 3 + 3 = 6.
TEST(CurrencyAnimationTest, OverlappingPayInsCloneInsteadOfStealing) {
  EconomyWorld w;
  CurrencyManager& wallet = w.Wallet();
  wallet.AddCurrency("cash", 3, true);
  w.Seconds(0.6);  // the first three are still growing or flying
  ASSERT_EQ(w.ActiveUnits(), 3);
  wallet.AddCurrency("cash", 3, true);
  // Its first unit pops up at once: a new clone beside the three in flight.
  EXPECT_EQ(static_cast<int>(wallet.currencies[0].currencyPool.size()), 4);
  EXPECT_EQ(w.ActiveUnits(), 4);
  w.Seconds(5.0);
  EXPECT_EQ(w.ActiveUnits(), 0);
  EXPECT_EQ(w.text->Text(), "6");
}

// From 95 with a cap of 100 only 5 of the 20 can be credited. The icon count follows the 20 asked
// for, limited to 10, while the text stops at the capped balance.
TEST(CurrencyAnimationTest, CappedPayInShowsTheRequestAndEndsOnTheCap) {
  EconomyWorld w({"cash", 0, true, 100});
  store::SetInt("cash", 95);
  CurrencyManager& wallet = w.Wallet();
  wallet.AddCurrency("cash", 20, true);
  w.world->Frames(1);
  EXPECT_EQ(static_cast<int>(wallet.currencies[0].currencyPool.size()), 10);
  w.Seconds(5.0);
  EXPECT_EQ(w.text->Text(), "100");
}

TEST(CurrencyAnimationTest, RandomStaggersLeaveTheWaitCacheAlone) {
  EconomyWorld w;
  CurrencyManager& wallet = w.Wallet();
  auto& cache = OrvelUtilities::yieldersDictionary;
  std::unordered_map<float, bool> before;
  // The cache is shared by the whole process and may already hold entries from earlier tests, so
  // its keys are noted first and only new ones are judged. A random delay used as a key would
  // leave another entry behind with nearly every icon; the fixed movement duration is the one new
  // key allowed.
  for (const auto& [seconds, wait] : cache) before[seconds] = true;
  wallet.AddCurrency("cash", 10, true);
  w.Seconds(5.0);
  for (const auto& [seconds, wait] : cache)
    EXPECT_TRUE(before.count(seconds) || seconds == wallet.currencyMovementDuration) << seconds;
}

// The roll-up needs a number in the text to count from. With "lots" there it must give up without
// overwriting the text, and the 2 must still reach the stored balance.
TEST(CurrencyAnimationTest, UnparseableTextEndsTheRollUpAndLeavesTheText) {
  EconomyWorld w;
  CurrencyManager& wallet = w.Wallet();
  w.text->SetText("lots");
  wallet.AddCurrency("cash", 2, true);
  w.Seconds(5.0);
  EXPECT_EQ(w.text->Text(), "lots");
  EXPECT_EQ(w.Cash(), 2);
}

}  // namespace
}  // namespace sky::test
