// Wallet tests: balances with caps, spending, unknown and duplicate ids, the bar text.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "economy_fixture.h"
#include "platform/log.h"

namespace sky::test {
namespace {

// Runs CurrencyManager against the store and a text bar. A test builds an EconomyWorld, seeds
// balances, then calls Wallet(), because the bar takes its first text when the wallet starts.
// After each pay-in or spend it reads the saved balance back from the store and, where the display
// matters, the bar's text. The two are checked apart, since a pay-in can change the balance while
// the bar still shows the old amount.
struct AddCase {
  const char* name;
  Currency currency;
  std::optional<int> stored;
  int amount;
  int expected;
};

class AddCurrencyTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddCurrencyTest, StoresTheCappedSum) {
  const AddCase& c = GetParam();
  EconomyWorld w(c.currency);
  // Without a stored value the key stays absent and the wallet falls back to the start amount: 40
  // + 25 = 65 in the first case.
  if (c.stored) store::SetInt("cash", *c.stored);
  CurrencyManager& wallet = w.Wallet();
  EXPECT_EQ(w.text->Text(), std::to_string(w.Cash()));
  wallet.AddCurrency("cash", c.amount, false);
  // The odd default matches no expected balance, so a pay-in that saved nothing fails here.
  EXPECT_EQ(store::GetInt("cash", -12345), c.expected);
}

constexpr int kMax = std::numeric_limits<int>::max();

// 90 + 25 = 115 is cut to the cap of 100. kMax - 5 + 10 doesn't fit in an int, so it must end at
// kMax, or at the cap when that is lower. Zero still applies the cap, and a negative amount has no
// floor: 30 - 50 = -20.
INSTANTIATE_TEST_SUITE_P(
    Balances, AddCurrencyTest,
    ::testing::Values(AddCase{"FirstRunStartsFromStartAmount", {"cash", 40, false, 0}, std::nullopt, 25, 65},
                      AddCase{"CapClampsAnOverflowingSum", {"cash", 0, true, 100}, 90, 25, 100},
                      AddCase{"SumReachingTheCapExactly", {"cash", 0, true, 100}, 90, 10, 100},
                      AddCase{"ZeroBelowTheCapKeepsTheBalance", {"cash", 0, true, 100}, 90, 0, 90},
                      AddCase{"ZeroPullsABalanceAboveTheCapDown", {"cash", 150, true, 100}, std::nullopt, 0, 100},
                      AddCase{"HugeSumStopsAtTheLargestBalance", {"cash", 0, false, 0}, kMax - 5, 10, kMax},
                      AddCase{"HugeSumUnderAHighCapTakesTheCap", {"cash", 0, true, kMax - 1}, kMax - 5, 10, kMax - 1},
                      AddCase{"NegativePayInLowersTheBalance", {"cash", 0, false, 0}, 30, -50, -20}),
    [](const auto& info) { return info.param.name; });

TEST(CurrencyManagerTest, DeductSpendsOnlyWhatTheBalanceCovers) {
  EconomyWorld w;
  store::SetInt("cash", 30);
  CurrencyManager& wallet = w.Wallet();
  EXPECT_FALSE(wallet.DeductCurrency("cash", 31));
  EXPECT_EQ(w.Cash(), 30);
  EXPECT_EQ(w.text->Text(), "30");
  // Spending the exact balance is allowed, and the text follows at once, with no frame run in
  // between.
  EXPECT_TRUE(wallet.DeductCurrency("cash", 30));
  EXPECT_EQ(w.Cash(), 0);
  EXPECT_EQ(w.text->Text(), "0");
}

TEST(CurrencyManagerTest, UnknownIdChangesNothing) {
  EconomyWorld w;
  store::SetInt("cash", 30);
  CurrencyManager& wallet = w.Wallet();
  log::Recorder logs;
  wallet.AddCurrency("gems", 10);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "currencyId not found, check id and that it's in the Currency list."));
  EXPECT_FALSE(store::HasKey("gems"));
  EXPECT_FALSE(wallet.DeductCurrency("gems", 1));
  // The count is still one after the refused spend, so DeductCurrency answers an unknown id with
  // false and adds no error line of its own.
  EXPECT_EQ(logs.Count(LogLevel::Error), 1);
  EXPECT_EQ(w.Cash(), 30);
}

TEST(CurrencyManagerTest, PayInWithoutAnimationLeavesTheBarText) {
  EconomyWorld w;
  CurrencyManager& wallet = w.Wallet();
  wallet.AddCurrency("cash", 25, false);
  // Three seconds leave time for a late change of the text. With false as the third argument the
  // store moves to 25 and the bar stays at 0.
  w.Seconds(3.0);
  EXPECT_EQ(w.Cash(), 25);
  EXPECT_EQ(w.text->Text(), "0");
}

TEST(CurrencyManagerTest, DuplicateIdIsSkippedAndTheRestStillWork) {
  EconomyWorld w;
  store::SetInt("gems", 7);
  // The copy shares the id and the bar with the first entry, so taking it would show in the same
  // text.
  CurrencyManager::CurrencyItem duplicate = w.item;
  duplicate.currency.startAmount = 99;
  CurrencyManager::CurrencyItem gems = w.item;
  gems.currency.id = "gems";
  gems.currencyBar = w.world->CreateObject("GemBar")->Add<CurrencyBar>();
  UIText* gemText = w.world->CreateObject("GemAmount")->Add<UIText>();
  gems.currencyBar->currencyText = gemText;
  log::Recorder logs;
  CurrencyManager& wallet = w.Wallet({w.item, duplicate, gems});
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "\"cash\" is listed twice"));
  EXPECT_EQ(gemText->Text(), "7");
  EXPECT_EQ(w.text->Text(), "0");  // the first entry's start amount, not the duplicate's
  // The gems entry stands after the duplicate: 7 + 3 = 10 shows that skipping one entry doesn't
  // end the setup of the list.
  wallet.AddCurrency("gems", 3, false);
  EXPECT_EQ(store::GetInt("gems", 0), 10);
}

TEST(CurrencyManagerTest, SecondWalletStepsAsideForTheLiveOne) {
  EconomyWorld w;
  CurrencyManager& first = w.Wallet();
  CurrencyManager* second = w.world->CreateObject("Other")->Add<CurrencyManager>();
  // The frame removes the second component, so its object is fetched first and asked afterwards;
  // `second` must not be used again.
  SceneObject& secondObject = second->Object();
  w.world->Frames(1);
  EXPECT_EQ(CurrencyManager::Instance.Get(), &first);
  EXPECT_EQ(secondObject.Get<CurrencyManager>(), nullptr);
}

TEST(CurrencyManagerTest, SpaceKeyPaysInAThousandOnlyWithTheDevelopmentShortcuts) {
  EconomyWorld w;
  w.Wallet();
  w.world->GetInput().QueueKeyboardKey(Key::Space);
  w.world->Frames(1);
  EXPECT_EQ(w.Cash(), 0);  // a tap in a normal game
  w.world->GetInput().SetDevShortcuts(true);
  w.world->GetInput().QueueKeyboardKey(Key::Space);
  w.world->Frames(1);
  EXPECT_EQ(w.Cash(), 1000);
  // The balance is stored in the frame of the key press, but the bar counts up with the animation,
  // so its text is read later.
  w.Seconds(5.0);
  EXPECT_EQ(w.text->Text(), "1000");
}

}  // namespace
}  // namespace sky::test
