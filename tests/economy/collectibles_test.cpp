// Round cash tests: per-jump cash, cash pick-ups through their triggers, late touches.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "util/custom_trigger.h"
#include "economy/collectible_cash.h"
#include "economy/collectibles_manager.h"
#include "economy/upgrades_manager.h"
#include "flow/round_manager.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

// A layer index, not a mask: the trigger below shifts it into bit 8, the value 256.
constexpr int kPlayer = 8;

class CashCourse {
 public:
  // The upgrades object stays inactive until its table and the saved index are set, so the
  // component never becomes active with half its setup. Without a cashStep both are left alone,
  // and the jump amount of 2 given to the collectibles manager applies.
  explicit CashCourse(std::optional<float> cashStep = std::nullopt) {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "cash");
    round = world->CreateObject("Round")->Add<RoundManager>();
    SceneObject* u = world->CreateObject("Upgrades");
    u->SetActive(false);
    upgrades = u->Add<UpgradesManager>();
    if (cashStep) {
      upgrades->cashUpgrades = {{*cashStep, 0.0f, 1}};
      store::SetInt(PlayerPrefKeys::CashUpgradeIndex, 1);
    }
    u->SetActive(true);
    manager = world->CreateObject("Collectibles")->Add<CollectiblesManager>();
    manager->perJumpCash = 2;
    mover = world->CreateObject("Mover");
    mover->layer = kPlayer;
    mover->Add<Collider>()->size = {0.5f, 0.5f, 0.5f};
    world->Frames(1);
  }
  ~CashCourse() {
    // Members are destroyed only after this body, so the world is reset by hand here to make sure
    // it goes before the store is closed.
    world.reset();
    store::Close();
  }

  // A default cash pick-up (worth 5) whose trigger accepts the mover.
  CollectibleCash* AddPickUp(float x) {
    SceneObject* o = world->CreateObject("Cash");
    o->GetTransform().SetPosition({x, 0.0f, 0.0f});
    auto* volume = o->Add<Collider>();
    volume->isTrigger = true;
    volume->size = {1.0f, 2.0f, 2.0f};
    auto* trigger = o->Add<CustomTrigger>();
    // The mask has only the mover's layer set. A mover on another layer would pass through without
    // being collected.
    trigger->layers.bits = uint32_t{1} << kPlayer;
    auto* pickUp = o->Add<CollectibleCash>();
    pickUp->trigger = trigger;
    pickUp->visibleGO = world->CreateObject("Coin", o);
    world->Frames(1);
    return pickUp;
  }
  // Carries the mover through x = 0 .. 20, one step a physics step.
  void Pass() {
    // 81 steps of 0.25, a value that floats hold exactly, so x = 20 is reached. The step is
    // shorter than the trigger's width of 1, so the mover cannot jump over a pick-up between two
    // frames.
    for (float x = 0.0f; x <= 20.0f; x += 0.25f) {
      mover->GetTransform().SetPosition({x, 0.0f, 0.0f});
      world->Frame(1.0 / 50.0);
    }
  }

  // Owns everything the plain pointers below refer to; they dangle once it is reset.
  std::unique_ptr<World> world;
  RoundManager* round = nullptr;
  UpgradesManager* upgrades = nullptr;
  CollectiblesManager* manager = nullptr;
  SceneObject* mover = nullptr;
};

struct JumpCase {
  const char* name;
  std::optional<float> cashStep;
  int perJump;
};

class PerJumpCashTest : public ::testing::TestWithParam<JumpCase> {};

// Four jumps tell the roundings apart: a step of 7.9 must give 4 * 7 = 28, while cutting only the
// total would give 31. A step of 3 must give 12, not the 20 that adding it to the authored 2 would
// make.
TEST_P(PerJumpCashTest, BoughtStepReplacesTheAuthoredAmount) {
  const JumpCase& c = GetParam();
  CashCourse course(c.cashStep);
  for (int i = 0; i < 4; ++i) course.manager->PerJumpCashCollected();
  EXPECT_EQ(course.manager->GetCollectedCash(), 4 * c.perJump);
}

INSTANTIATE_TEST_SUITE_P(Steps, PerJumpCashTest,
                         ::testing::Values(JumpCase{"NoneBought", std::nullopt, 2}, JumpCase{"Truncated", 7.9f, 7},
                                           JumpCase{"NotAdded", 3.0f, 3}),
                         [](const auto& info) { return info.param.name; });

// Ten jumps at 2 and two pick-ups at 5 make 20 + 10 = 30. Both coins must also be hidden, so the
// total cannot come from one pick-up counted twice.
TEST(CollectiblesTest, TenJumpsAndTwoPickUpsMakeThirty) {
  CashCourse course;
  CollectibleCash* first = course.AddPickUp(5.0f);
  CollectibleCash* second = course.AddPickUp(12.0f);
  for (int i = 0; i < 10; ++i) course.manager->PerJumpCashCollected();
  course.Pass();
  EXPECT_EQ(course.manager->GetCollectedCash(), 30);
  EXPECT_FALSE(first->visibleGO->ActiveSelf());
  EXPECT_FALSE(second->visibleGO->ActiveSelf());
}

// The mover still crosses the trigger here, but with the round over the touch must neither pay nor
// hide the coin.
TEST(CollectiblesTest, TouchAfterTheRoundEndedCountsNothing) {
  CashCourse course;
  CollectibleCash* pickUp = course.AddPickUp(5.0f);
  course.round->EndRound(false);
  course.Pass();
  EXPECT_EQ(course.manager->GetCollectedCash(), 0);
  EXPECT_TRUE(pickUp->visibleGO->ActiveSelf());
}

TEST(CollectiblesTest, PickUpsWithoutAManagerStillPlayTheirEffects) {
  CashCourse course;
  CollectibleCash* pickUp = course.AddPickUp(5.0f);
  // The course's manager pointer must not be used after this, which is why only the coin is
  // checked and no total is read.
  Destroy(course.manager);
  course.world->Frames(1);
  course.Pass();
  EXPECT_FALSE(pickUp->visibleGO->ActiveSelf());
}

}  // namespace
}  // namespace sky::test
