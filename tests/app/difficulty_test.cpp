// The difficulty report's pieces, and the level curve it measures pinned
// where a content change would break it: the first level forgives a new
// player's timing. The full report is `skyhoop difficulty`; these run a few
// of its trials.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/difficulty.h"
#include "support/run_binary.h"

namespace sky::test {
namespace {

namespace d = app::difficulty;

TEST(DifficultyJitter, MovesEachTapWithinTheBoundAndRepeatsForASeed) {
  const std::vector<int64_t> taps = {100, 160, 220, 280, 340, 400, 460};
  struct Case {
    int jitter;
    int64_t notBefore;
  };
  for (const Case c : {Case{0, 0}, Case{3, 0}, Case{12, 0}, Case{12, 95}}) {
    SCOPED_TRACE(c.jitter);
    const std::vector<int64_t> moved = d::Jitter(taps, c.jitter, 7, c.notBefore);
    ASSERT_EQ(moved.size(), taps.size());
    EXPECT_TRUE(std::is_sorted(moved.begin(), moved.end()));
    for (size_t i = 0; i < taps.size(); ++i) {
      EXPECT_LE(std::abs(moved[i] - taps[i]), c.jitter);
      EXPECT_GE(moved[i], c.notBefore);
    }
    EXPECT_EQ(moved, d::Jitter(taps, c.jitter, 7, c.notBefore));
  }
  EXPECT_EQ(d::Jitter(taps, 0, 99, 0), taps);
  EXPECT_NE(d::Jitter(taps, 12, 1, 0), d::Jitter(taps, 12, 2, 0));
}

TEST(DifficultyJitter, SeedsFollowTheLevelsNameNotItsPlace) {
  EXPECT_EQ(d::JitterSeed(1, "level_03", false, 4, 7), d::JitterSeed(1, "level_03", false, 4, 7));
  const uint64_t base = d::JitterSeed(1, "level_03", false, 4, 7);
  EXPECT_NE(base, d::JitterSeed(1, "level_04", false, 4, 7));
  EXPECT_NE(base, d::JitterSeed(1, "level_03", true, 4, 7));
  EXPECT_NE(base, d::JitterSeed(1, "level_03", false, 5, 7));
  EXPECT_NE(base, d::JitterSeed(1, "level_03", false, 4, 8));
  EXPECT_NE(base, d::JitterSeed(2, "level_03", false, 4, 7));
}

TEST(DifficultyRhythm, TapsEveryPeriodUpToTheEnd) {
  EXPECT_EQ(d::Rhythm(10, 6, 40), (std::vector<int64_t>{10, 16, 22, 28, 34}));
  EXPECT_TRUE(d::Rhythm(50, 6, 50).empty());
}

d::Settings TrialSettings() {
  d::Settings s;
  s.program = test_support::ProgramPath();
  // Two at a time, as on the CI machine: the suite runs beside other tests
  // that keep time.
  s.jobs = 2;
  return s;
}

// Level 1 (build scene 2): the bot's taps, each off by up to 10 frames,
// still win at least 16 of 20 rounds.
TEST(DifficultyCurve, TheFirstLevelForgivesTenFramesOfTiming) {
  const d::Settings s = TrialSettings();
  d::Trial bot;
  bot.scene = 2;
  bot.bot = true;
  bot.frameLimit = 60 * 120;
  const d::TrialResult botRun = d::RunTrials(s, {bot})[0];
  ASSERT_TRUE(botRun.won);
  ASSERT_GT(botRun.taps.size(), 10u);
  ASSERT_GE(botRun.startFrame, 0);
  std::vector<d::Trial> trials;
  for (int i = 0; i < s.trials; ++i) {
    d::Trial t;
    t.scene = 2;
    t.taps = d::Jitter(botRun.taps, 10, 1000 + i, botRun.startFrame + 1);
    t.frameLimit = botRun.lastPress + 60 * 15;
    trials.push_back(std::move(t));
  }
  int wins = 0;
  for (const d::TrialResult& r : d::RunTrials(s, trials)) wins += r.won ? 1 : 0;
  EXPECT_GE(wins, s.mustWin) << wins << " of " << s.trials;
}

// A tap pattern that never reaches the windmills' clear moments loses: a
// blind tap every 40 frames dies on a level with moving hazards.
TEST(DifficultyCurve, ABlindRhythmLosesALevelWithWindmills) {
  const d::Settings s = TrialSettings();
  d::Trial t;
  t.scene = 12;  // level 10: windmills and pairs of walls
  t.taps = d::Rhythm(60, 40, 60 * 90);
  t.frameLimit = 60 * 90;
  const d::TrialResult r = d::RunTrials(s, {t})[0];
  EXPECT_FALSE(r.won);
}

}  // namespace
}  // namespace sky::test
