// The difficulty report's pieces, and the level curve it measures pinned
// level by level, so that a content change that breaks it fails. The full
// report is `skyhoop difficulty`; these run a few of its trials.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <fmt/format.h>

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

// The level curve, pinned: each row of the README's difficulty table, as
// `skyhoop difficulty` measured it. Each level replays a few of the
// report's own trials (the same seeds), so a content change that breaks the
// curve fails here, naming the level; the full report stays a command.
struct CurvePin {
  const char* scene;  // the level's file name in the build list
  int tolerance;      // frames of timing the bot's taps may be off
  int upgraded;       // the same with 5 trampoline and 5 jump steps bought
  bool rhythmsLose;   // no blind rhythm wins it
};
constexpr CurvePin kCurve[] = {
    {"level_01", 11, 15, false}, {"level_02", 10, 13, false}, {"level_03", 10, 12, false},
    {"level_04", 8, 10, true},   {"level_05", 9, 10, true},   {"level_06", 6, 8, true},
    {"level_07", 5, 9, true},    {"level_08", 4, 5, true},    {"level_09", 5, 9, true},
    {"level_10", 4, 9, true},    {"level_11", 2, 6, true},    {"level_12", 2, 3, true},
};
constexpr int kLevelCount = static_cast<int>(std::size(kCurve));

// The build index of a scene in content/build.json, -1 when it is not there.
int BuildIndex(const std::string& scene) {
  std::ifstream in("content/build.json");
  std::stringstream text;
  text << in.rdbuf();
  const std::string build = text.str();
  int index = 0;
  for (size_t at = build.find('"', build.find('[')); at != std::string::npos; at = build.find('"', at + 1)) {
    const size_t close = build.find('"', at + 1);
    if (close == std::string::npos) break;
    if (build.compare(at + 1, close - at - 1, scene) == 0) return index;
    ++index;
    at = close;
  }
  return -1;
}

// The pinned rows make the curve the set is built for: a first level a new
// player wins, a fall of at most one frame a level to a tight end, no blind
// rhythm winning from level 4 on, and bought upgrades that never narrow the
// timing and widen it on at least half of the later levels.
TEST(DifficultyCurve, ThePinnedRowsFallAndUpgradesHelp) {
  constexpr int kFirstHardLevel = 4;
  EXPECT_GE(kCurve[0].tolerance, 10);
  int hard = 0, widened = 0;
  for (int i = 0; i < kLevelCount; ++i) {
    const CurvePin& pin = kCurve[i];
    SCOPED_TRACE(fmt::format("level {} ({})", i + 1, pin.scene));
    if (i > 0) {
      EXPECT_LE(pin.tolerance, kCurve[i - 1].tolerance + 1);
    }
    EXPECT_GE(pin.upgraded, pin.tolerance);
    if (i + 1 >= kFirstHardLevel) {
      EXPECT_TRUE(pin.rhythmsLose);
      ++hard;
      widened += pin.upgraded > pin.tolerance ? 1 : 0;
    }
  }
  EXPECT_LE(kCurve[kLevelCount - 2].tolerance, 4);
  EXPECT_LE(kCurve[kLevelCount - 1].tolerance, 4);
  EXPECT_GE(widened * 2, hard);
}

class LevelCurve : public testing::TestWithParam<int> {};

// Replays sampled from the level's row: the bot wins with and without
// upgrades; at the pinned tolerances at least half of the report's first
// jittered replays win; where no rhythm wins, blind rhythms around the
// bounce's own beat (a bounce and its slam take 36 to 44 frames) lose.
TEST_P(LevelCurve, KeepsItsPinnedDifficulty) {
  constexpr int kSample = 4;
  constexpr int kRhythms[] = {20, 30, 36, 38, 40, 44};
  const int level = GetParam() + 1;
  const CurvePin& pin = kCurve[GetParam()];
  const int scene = BuildIndex(pin.scene);
  ASSERT_GE(scene, 0) << pin.scene << " is not in content/build.json";
  const d::Settings s = TrialSettings();
  const std::vector<d::TrialResult> bots = d::RunTrials(s, {d::BotTrial(scene, false), d::BotTrial(scene, true)});
  ASSERT_TRUE(bots[0].won) << "level " << level << " (" << pin.scene << "): the bot loses";
  ASSERT_TRUE(bots[1].won) << "level " << level << " (" << pin.scene << "): the bot loses with upgrades";
  std::vector<d::Trial> trials = d::JitterTrials(s, scene, pin.scene, false, bots[0], pin.tolerance, kSample);
  for (d::Trial& t : d::JitterTrials(s, scene, pin.scene, true, bots[1], pin.upgraded, kSample))
    trials.push_back(std::move(t));
  const size_t firstRhythm = trials.size();
  if (pin.rhythmsLose) {
    for (const int period : kRhythms) trials.push_back(d::RhythmTrial(s, scene, bots[0], period, 0));
  }
  const std::vector<d::TrialResult> results = d::RunTrials(s, trials);
  const auto wins = [&](size_t first) {
    int n = 0;
    for (size_t i = first; i < first + kSample; ++i) n += results[i].won ? 1 : 0;
    return n;
  };
  const int plainWins = wins(0), upgradedWins = wins(kSample);
  EXPECT_GE(plainWins, kSample / 2) << "level " << level << " (" << pin.scene << "): taps off by up to "
                                    << pin.tolerance << " frames win " << plainWins << " of " << kSample;
  EXPECT_GE(upgradedWins, kSample / 2) << "level " << level << " (" << pin.scene << "): with upgrades, taps off by up to "
                                       << pin.upgraded << " frames win " << upgradedWins << " of " << kSample;
  if (pin.rhythmsLose) {
    for (size_t i = 0; i < std::size(kRhythms); ++i)
      EXPECT_FALSE(results[firstRhythm + i].won)
          << "level " << level << " (" << pin.scene << "): a blind tap every " << kRhythms[i] << " frames wins";
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelCurve, testing::Range(0, kLevelCount),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kCurve[info.param].scene); });

}  // namespace
}  // namespace sky::test
