// The round: one end per round, attempts, the delayed end screen, leaving.
#include "flow/round_manager.h"

#include "flow_fixture.h"

namespace sky::test {
namespace {

using K = PlayerPrefKeys;

// These tests boot a FlowWorld with chosen saved keys, drive the round manager through whole or
// partial rounds, and read the result back from the store, the loaded scene and the recorded level
// events. EndRound only begins an outcome, and the end screen follows after a delay. Frames
// therefore have to run, through Seconds or PlayRound, before the callback or the next scene can
// be checked.
TEST(RoundManagerTest, OnlyTheFirstEndCounts) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}});
  w.Boot(2);
  std::vector<bool> outcomes;
  w.Round().OnRoundEnd.Add([&](bool won) { outcomes.push_back(won); });
  w.Round().EndRound(false);
  w.Round().EndRound(true);
  w.Seconds(1.2);
  EXPECT_TRUE(outcomes.empty());  // the end screen waits uiDelay
  // The delay is bracketed: nothing is raised by 1.2 s and the one outcome has arrived by 1.3 s,
  // so a changed uiDelay must stay in that window.
  w.Seconds(0.1);
  EXPECT_EQ(outcomes, std::vector<bool>{false});
  EXPECT_EQ(store::GetInt(K::AttemptNumber, -1), 2);
  EXPECT_EQ(w.LevelEvents(), (std::vector<std::string>{"GameStart", "LevelFail 1 1"}));
}

TEST(RoundManagerTest, LoseTwiceThenWin) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 3}});
  w.Boot();
  // The planted best shows which outcome clears it: two losses keep 40 while the attempt rises
  // from 1 to 3, and the win puts both back.
  store::SetFloat(K::currentMaxScore, 40.0f);
  w.PlayRound(false);
  w.PlayRound(false);
  EXPECT_EQ(store::GetInt(K::AttemptNumber, -1), 3);
  EXPECT_FLOAT_EQ(store::GetFloat(K::currentMaxScore, -1.0f), 40.0f);
  w.PlayRound(true);
  EXPECT_EQ(store::GetInt(K::AttemptNumber, -1), 1);
  EXPECT_FLOAT_EQ(store::GetFloat(K::currentMaxScore, -1.0f), 0.0f);
  EXPECT_EQ(w.Scene(), 4);
  EXPECT_EQ(w.LevelEvents(), (std::vector<std::string>{"GameStart", "LevelStart 1 1", "LevelFail 1 1",
                                                       "LevelStart 1 2", "LevelFail 1 2", "LevelStart 1 3",
                                                       "LevelComplete 1 3", "LevelStart 2 1"}));
}

TEST(RoundManagerTest, DoubleNextLoadsOnce) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 2}, {K::CurrentLevel, 1}});
  w.Boot();
  w.Round().StartRound();
  w.Round().StartRound();
  w.Round().EndRound(true);
  w.Seconds(1.5);
  // No frame runs between the two calls, so the second arrives while the first is still pending.
  // Counting both would save level 3.
  w.Round().Next();
  w.Round().Next();
  w.Seconds(1.0);
  EXPECT_EQ(w.Scene(), 3);
  EXPECT_EQ(store::GetInt(K::CurrentLevel, -1), 2);  // counted once
}

TEST(RoundManagerTest, TutorialWinGoesThroughFinishedTutorial) {
  FlowWorld w;
  w.Boot();
  ASSERT_EQ(w.Scene(), 1);
  w.PlayRound(true);
  EXPECT_EQ(w.Scene(), 2);
  EXPECT_EQ(store::GetInt(K::FinishedTutorialLevel, -1), 1);
  // The tutorial win leaves the level number at 1, which is why the last event repeats "LevelStart
  // 1 1".
  EXPECT_EQ(store::GetInt(K::CurrentLevel, -1), 1);
  EXPECT_EQ(w.LevelEvents(),
            (std::vector<std::string>{"GameStart", "LevelStart 1 1", "LevelComplete 1 1", "LevelStart 1 1"}));
}

TEST(RoundManagerTest, EndScreenWaitsWhileTimeIsFrozen) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}});
  w.Boot(2);
  int shown = 0;
  w.Round().OnRoundEnd.Add([&](bool) { ++shown; });
  w.Round().EndRound(true);
  clock::SetScale(0.0f);
  // Three seconds of frames are more than twice the delay, so a countdown on unscaled time would
  // show the screen here.
  w.Seconds(3.0);
  EXPECT_EQ(shown, 0);
  clock::SetScale(1.0f);
  w.Seconds(1.3);
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace sky::test
