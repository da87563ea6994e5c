// The end screen of a real level says how the round went and clears the
// gameplay HUD out of its way.
#include "flow/round_outcome.h"

#include <gtest/gtest.h>

#include "bounce/player.h"
#include "util/player_pref_keys.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky::test {
namespace {

// A won and a lost round are played in a loaded level, and the end screen's texts and the HUD's
// visibility are compared with the case. The RoundManager singleton drives the round, while the
// labels are looked up once in the scene and read again as frames pass. The store is closed before
// and after each case.
struct OutcomeCase {
  bool won;
  const char* title;
  const char* next;
};

class RoundOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RoundOutcomeTest, EndScreenNamesTheOutcomeAndHidesTheHud) {
  const OutcomeCase c = GetParam();
  store::Close();
  store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
  {
    // The inner block destroys the world before the store is closed, so teardown never runs
    // against a closed store.
    World world;
    ASSERT_TRUE(world.LoadSceneNow(2));
    world.Frames(30);
    const RoundOutcome* outcome = world.FindInScenes<RoundOutcome>(true);
    const Player* player = world.FindInScenes<Player>(true);
    ASSERT_TRUE(outcome && player && player->multiplierText);
    const UIText* title = outcome->titleText.Get();
    const UIText* next = outcome->nextLabel.Get();
    ASSERT_TRUE(title && next);
    const SceneObject& streakLabel = player->multiplierText->Object();
    RoundManager::Instance->StartRound();
    world.Frames(30);
    EXPECT_TRUE(streakLabel.ActiveInHierarchy());
    RoundManager::Instance->EndRound(c.won);
    world.Frames(60);  // before the end screen the HUD stays
    EXPECT_TRUE(streakLabel.ActiveInHierarchy());
    // The first 60 frames are one second, short of the end delay; these 30 bring the total to 1.5
    // s, past it.
    world.Frames(30);
    EXPECT_TRUE(title->Object().ActiveInHierarchy());
    EXPECT_EQ(title->Text(), c.title);
    EXPECT_EQ(next->Text(), c.next);
    EXPECT_FALSE(streakLabel.ActiveInHierarchy());
    // Fixing the count also keeps the loop below from passing on an empty list.
    ASSERT_EQ(outcome->hideOnEnd.size(), 2u);  // the streak HUD and the flight's readouts
    for (const Ref<SceneObject>& hud : outcome->hideOnEnd) EXPECT_FALSE(hud->ActiveInHierarchy());
  }
  store::Close();
}

// The name suffix comes from the won flag alone, so a third case would repeat a name, and gtest
// requires unique ones.
INSTANTIATE_TEST_SUITE_P(Outcomes, RoundOutcomeTest,
                         ::testing::Values(OutcomeCase{true, "LEVEL COMPLETE", "NEXT"},
                                           OutcomeCase{false, "LEVEL FAILED", "TRY AGAIN"}),
                         [](const auto& info) { return info.param.won ? "Won" : "Lost"; });

}  // namespace
}  // namespace sky::test
