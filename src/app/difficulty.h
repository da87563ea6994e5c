// `skyhoop difficulty`: how hard each level is, measured by playing it
// headless many times in child processes of this program.
//
// bot        the bot wins at its first attempt;
// tolerance  the largest J (frames) such that the bot's taps, each moved by
//            a seeded uniform offset in [-J, +J], still win at least 16 of
//            20 trials (counted up from 0 until a J falls short);
// rhythm     the share of blind rhythms (a tap every P frames, P 6..60,
//            8 start phases each) that win;
// upgrades   the tolerance with 5 steps bought on the trampoline and jump
//            tracks;
// seconds    game seconds of the bot's run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sky::app::difficulty {

// One headless round of one level.
struct Trial {
  int scene = 0;
  bool upgrades = false;  // 5 trampoline and 5 jump steps bought
  bool bot = false;       // the bot taps; otherwise `taps` are played
  std::vector<int64_t> taps;
  int64_t frameLimit = 0;
};

struct TrialResult {
  bool finished = false;  // a round line came out
  bool won = false;
  double gameSeconds = 0.0;
  // The run's gameplay taps (from the record) and the start control's frame.
  std::vector<int64_t> taps;
  int64_t startFrame = -1;
  int64_t lastPress = 0;
};

struct Settings {
  std::string program;  // this program's path
  std::string contentDir = "content";
  int jobs = 1;
  int trials = 20;     // per tolerance step
  int mustWin = 16;    // of `trials`
  int maxJitter = 30;  // the count stops here
  int periodFirst = 6, periodLast = 60, phases = 8;
  uint64_t seed = 1;
};

struct LevelRow {
  int scene = 0;
  std::string name;  // the scene's name in the build list
  int level = 0;  // the level's number in the order (1 = first after the tutorial)
  bool bot = false;
  int tolerance = -1;  // -1: not even the bot's own taps win
  int rhythmWins = 0;
  int rhythmTotal = 0;
  int upgradedTolerance = -1;
  double seconds = 0.0;
};

// Runs the trials, `jobs` at a time; results in the trials' order.
std::vector<TrialResult> RunTrials(const Settings& settings, const std::vector<Trial>& trials);

// The taps, each moved by a uniform offset in [-jitter, +jitter] frames
// drawn from `seed`; never before `notBefore`.
std::vector<int64_t> Jitter(const std::vector<int64_t>& taps, int jitter, uint64_t seed, int64_t notBefore);
// A tap every `period` frames from `first` until `until` (exclusive).
std::vector<int64_t> Rhythm(int64_t first, int period, int64_t until);

// The seed of trial `trial` at jitter `jitter`: keyed to the level's scene
// name, so that moving a level in the order keeps its figures.
uint64_t JitterSeed(uint64_t seed, const std::string& sceneName, bool upgrades, int jitter, int trial);

// The trials the report plays: the bot's own run of a level; `count`
// replays of the bot's taps, each moved by up to `jitter` frames (trial i
// of the report's tolerance step is trial i here); and the blind rhythm
// of `period` frames from start phase `phase`.
Trial BotTrial(int scene, bool upgrades);
std::vector<Trial> JitterTrials(const Settings& settings, int scene, const std::string& sceneName, bool upgrades,
                                const TrialResult& botRun, int jitter, int count);
Trial RhythmTrial(const Settings& settings, int scene, const TrialResult& botRun, int period, int phase);

// The largest J at which at least `mustWin` of `trials` jittered replays of
// the bot's taps win; -1 when J = 0 already falls short.
int Tolerance(const Settings& settings, int scene, const std::string& sceneName, bool upgrades,
              const TrialResult& botRun);
LevelRow MeasureLevel(const Settings& settings, int scene, const std::string& sceneName, int level);

// A markdown table of the rows.
std::string Markdown(const std::vector<LevelRow>& rows);

}  // namespace sky::app::difficulty
