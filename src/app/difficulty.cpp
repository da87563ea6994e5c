// The difficulty report: every trial is a child process of this program
// playing one headless round, so trials share nothing and run side by side.
#include "app/difficulty.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "app/options.h"
#include "flow/level_manager.h"
#include "platform/audio.h"
#include "platform/store.h"
#include "platform/world.h"

// POSIX leaves this declaration to the program. Spawn passes it on so that a child inherits this
// process's environment.
extern char** environ;

namespace sky::app::difficulty {
namespace {

// Where the bot's gameplay taps land on the screen (the controls it
// presses are elsewhere).
constexpr float kTapX = 0.5f, kTapY = 0.6f;
// A round the bot has not finished within two minutes of game time is
// stuck: no level of the set is that long.
constexpr int64_t kBotFrameLimit = 60 * 120;
// Frames a replay may run past the bot's last press before it counts as
// stuck (taps that were refused leave the character bouncing on the spot).
constexpr int64_t kReplaySlack = 60 * 15;

// A file that cannot be opened reads as an empty string, so callers find nothing to parse rather
// than an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the program with these arguments, stdout into `outFile`; the exit
// code, or -1 when it could not run.
int Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& outFile) {
  // The pointers refer straight into `program` and `args`, which therefore have to stay alive and
  // unchanged until the spawn call returns. By convention the first entry is the program itself,
  // and a null pointer ends the list.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // O_TRUNC makes each run replace the output of the one before. RunOne uses the same file for the
  // prefs calls and the round, so what it parses comes from the round alone.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself instead of -1, so anything other than zero is a
  // failure.
  if (failed != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait while the child is still running, so EINTR only means wait
  // again.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child killed by a signal has no exit code and counts as a failed run.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Plain text search, not a JSON parser: the keys must appear exactly as spelled here, without
// spaces. Only the first round_end event counts, and without one `r` stays untouched.
void ParseRound(const std::string& out, TrialResult& r) {
  const size_t line = out.find(R"("event":"round_end")");
  if (line == std::string::npos) return;
  // Cutting at the line end keeps fields of later events out of the search. Output without a final
  // newline is taken to its end.
  const size_t end = out.find('\n', line);
  const std::string round = out.substr(line, end == std::string::npos ? std::string::npos : end - line);
  r.finished = true;
  r.won = round.find(R"("won":true)") != std::string::npos;
  const size_t at = round.find(R"("game_seconds":)");
  // 15 is the length of the key with its quotes and colon, so atof starts on the number and stops
  // at the first character after it.
  if (at != std::string::npos) r.gameSeconds = std::atof(round.c_str() + at + 15);
}

// Reads "frame x y" triples until one does not parse, and relies on startFrame being negative on
// entry. For example, presses "30 0.2 0.9", "95 0.5 0.6" and "140 0.1 0.1" give startFrame 30,
// taps {95} and lastPress 140: a control press is no tap but still moves lastPress.
void ParseRecord(const std::string& text, TrialResult& r) {
  std::istringstream in(text);
  int64_t frame = 0;
  float x = 0.0f, y = 0.0f;
  while (in >> frame >> x >> y) {
    if (r.startFrame < 0) {
      r.startFrame = frame;  // the bot's first press is the start control
      continue;
    }
    if (std::fabs(x - kTapX) < 1e-4f && std::fabs(y - kTapY) < 1e-4f) r.taps.push_back(frame);
    r.lastPress = frame;
  }
}

// The temporary directory serves as the child's save directory, so upgrades set for one trial
// cannot reach another running beside it. If the directory cannot be made or the round exits with
// an error, the result keeps its default values.
TrialResult RunOne(const Settings& s, const Trial& t) {
  TrialResult r;
  std::string pattern = (std::filesystem::temp_directory_path() / "skyhoop-difficulty-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so afterwards `pattern` holds the real
  // path.
  if (!mkdtemp(pattern.data())) return r;
  const std::string dir = pattern;
  const std::string out = dir + "/out.txt";
  const std::vector<std::string> common = {"--save-dir", dir, "--content", s.contentDir, "--log-level", "off"};
  // The prefs calls must finish before the round starts, and they share its --save-dir through
  // `common`; otherwise the round would not find the upgrades.
  if (t.upgrades) {
    for (const char* key : {"TRAMPOLINE_UPGRADE_INDEX", "JUMP_UPGRADE_INDEX"}) {
      std::vector<std::string> args = {"prefs", "set", key, "5"};
      args.insert(args.end(), common.begin(), common.end());
      Spawn(s.program, args, out);
    }
  }
  std::vector<std::string> args = {"--headless", "--mute", "--scene", std::to_string(t.scene), "--rounds", "1",
                                   "--frames", std::to_string(t.frameLimit), "--seed", std::to_string(s.seed)};
  args.insert(args.end(), common.begin(), common.end());
  if (t.bot) {
    args.insert(args.end(), {"--autoplay", "--record", dir + "/record.txt"});
  } else {
    std::ofstream taps(dir + "/taps.txt");
    for (int64_t f : t.taps) taps << f << '\n';
    taps.close();
    args.insert(args.end(), {"--autoplay=controls", "--taps", dir + "/taps.txt"});
  }
  if (Spawn(s.program, args, out) == 0) {
    ParseRound(ReadFile(out), r);
    if (t.bot) ParseRecord(ReadFile(dir + "/record.txt"), r);
  }
  // The error_code overload does not throw on a failed removal. An exception leaving a worker
  // thread would end the whole report.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

// Folds two numbers into one seed with wrapping unsigned arithmetic. The arguments are not
// interchangeable, and the shifts carry high bits down into the low ones.
uint64_t Mix(uint64_t a, uint64_t b) {
  uint64_t x = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  return x ^ (x >> 29);
}

// FNV-1a: the same on every machine and build, unlike std::hash.
uint64_t NameHash(const std::string& name) {
  uint64_t h = 0xCBF29CE484222325ull;
  // Going through unsigned char keeps bytes above 127 from being sign-extended, which would make
  // the hash depend on the platform's char type.
  for (const unsigned char c : name) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

}  // namespace

// The same arguments give the same seed on every run. Doubling the hash leaves its lowest bit free
// for the upgrades flag, and jitter 3 with trial 7 becomes 3007, which stays distinct as long as
// trial is below 1000.
uint64_t JitterSeed(uint64_t seed, const std::string& sceneName, bool upgrades, int jitter, int trial) {
  return Mix(Mix(seed, NameHash(sceneName) * 2 + (upgrades ? 1 : 0)), static_cast<uint64_t>(jitter) * 1000 + trial);
}

// Result i belongs to trial i, whatever order the trials finish in. Threads write to separate
// elements of a vector that is never resized, so no lock is needed.
std::vector<TrialResult> RunTrials(const Settings& settings, const std::vector<Trial>& trials) {
  std::vector<TrialResult> results(trials.size());
  std::atomic<size_t> next{0};
  const auto work = [&] {
    // The atomic increment hands each index to exactly one thread, and a thread that draws one
    // past the end stops.
    for (size_t i = next++; i < trials.size(); i = next++) results[i] = RunOne(settings, trials[i]);
  };
  // No more threads than trials, but at least one. An empty list falls straight through and
  // returns an empty vector.
  const int jobs = std::max(1, std::min<int>(settings.jobs, static_cast<int>(trials.size())));
  std::vector<std::thread> workers;
  // Counts from 1 because the calling thread works too: 4 jobs start 3 threads.
  for (int j = 1; j < jobs; ++j) workers.emplace_back(work);
  work();
  for (std::thread& w : workers) w.join();
  return results;
}

// Moves each tap by its own whole number of frames in [-jitter, jitter], which requires jitter not
// to be negative. Neighbours can swap, hence the sort: {100, 104} moved by +3 and -3 becomes {101,
// 103}. Taps that land on the same frame are all kept.
std::vector<int64_t> Jitter(const std::vector<int64_t>& taps, int jitter, uint64_t seed, int64_t notBefore) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> offset(-jitter, jitter);
  std::vector<int64_t> moved;
  moved.reserve(taps.size());
  for (int64_t f : taps) moved.push_back(std::max(notBefore, f + offset(random)));
  std::sort(moved.begin(), moved.end());
  return moved;
}

// `until` is exclusive, and the period must be positive or the loop would not end. First 10,
// period 4, until 20 gives 10, 14, 18.
std::vector<int64_t> Rhythm(int64_t first, int period, int64_t until) {
  std::vector<int64_t> taps;
  for (int64_t f = first; f < until; f += period) taps.push_back(f);
  return taps;
}

Trial BotTrial(int scene, bool upgrades) {
  Trial t;
  t.scene = scene;
  t.upgrades = upgrades;
  t.bot = true;
  t.frameLimit = kBotFrameLimit;
  return t;
}

// Needs a bot run with a recorded start press: no tap may move to that frame or earlier, so the
// clamp is one frame after it.
std::vector<Trial> JitterTrials(const Settings& s, int scene, const std::string& sceneName, bool upgrades,
                                const TrialResult& botRun, int jitter, int count) {
  std::vector<Trial> trials;
  for (int i = 0; i < count; ++i) {
    Trial t;
    t.scene = scene;
    t.upgrades = upgrades;
    t.taps = Jitter(botRun.taps, jitter, JitterSeed(s.seed, sceneName, upgrades, jitter, i), botRun.startFrame + 1);
    t.frameLimit = botRun.lastPress + kReplaySlack;
    trials.push_back(std::move(t));
  }
  return trials;
}

// The phases spread the first tap over one period: with period 30 and 4 phases the shifts are 0,
// 7, 15 and 22 frames, rounded down.
Trial RhythmTrial(const Settings& s, int scene, const TrialResult& botRun, int period, int phase) {
  Trial t;
  t.scene = scene;
  // A bot that pressed nothing after the start control has no later lastPress, so startFrame takes
  // its place. The tapping goes on right up to this limit.
  const int64_t limit = std::max(botRun.lastPress, botRun.startFrame) + kReplaySlack * 2;
  t.taps = Rhythm(botRun.startFrame + 1 + phase * period / s.phases, period, limit);
  t.frameLimit = limit;
  return t;
}

// The largest jitter, in frames, at which enough replays win, with every smaller jitter passing as
// well. If 0, 1 and 2 pass and 3 fails, the answer is 2 and 4 is not tried. -1 means that even the
// unmoved taps failed, or that there is no usable bot run.
int Tolerance(const Settings& s, int scene, const std::string& sceneName, bool upgrades,
              const TrialResult& botRun) {
  if (!botRun.finished || botRun.startFrame < 0) return -1;
  int tolerance = -1;
  for (int j = 0; j <= s.maxJitter; ++j) {
    int wins = 0;
    for (const TrialResult& r : RunTrials(s, JitterTrials(s, scene, sceneName, upgrades, botRun, j, s.trials)))
      wins += r.won ? 1 : 0;
    if (wins < s.mustWin) break;
    tolerance = j;
  }
  return tolerance;
}

// The two bot runs come first because the other trials are built from their presses. Upgraded
// replays use the taps of the upgraded bot, not those of the plain one.
LevelRow MeasureLevel(const Settings& s, int scene, const std::string& sceneName, int level) {
  LevelRow row;
  row.scene = scene;
  row.name = sceneName;
  row.level = level;
  const std::vector<TrialResult> bots = RunTrials(s, {BotTrial(scene, false), BotTrial(scene, true)});
  const TrialResult& bot = bots[0];
  row.bot = bot.won;
  row.seconds = bot.gameSeconds;
  row.tolerance = bot.won ? Tolerance(s, scene, sceneName, false, bot) : -1;
  row.upgradedTolerance = bots[1].won ? Tolerance(s, scene, sceneName, true, bots[1]) : -1;
  // Rhythm tapping needs only the start frame, so it is measured even where the bot lost. Periods
  // 20 to 22 with 4 phases make 12 trials, run as one batch to keep the threads busy.
  if (bot.startFrame >= 0) {
    std::vector<Trial> rhythms;
    for (int p = s.periodFirst; p <= s.periodLast; ++p)
      for (int phase = 0; phase < s.phases; ++phase) rhythms.push_back(RhythmTrial(s, scene, bot, p, phase));
    row.rhythmTotal = static_cast<int>(rhythms.size());
    for (const TrialResult& r : RunTrials(s, rhythms)) row.rhythmWins += r.won ? 1 : 0;
  }
  return row;
}

// A level without rhythm trials shows 0.0% instead of dividing by zero, and a tolerance of -1 is
// printed as it is.
std::string Markdown(const std::vector<LevelRow>& rows) {
  std::string out = "| level | scene | bot | tolerance | rhythm | with upgrades | seconds |\n";
  out += "|---:|:---|:---:|---:|---:|---:|---:|\n";
  for (const LevelRow& r : rows)
    out += fmt::format("| {} | {} | {} | {} | {:.1f}% | {} | {:.1f} |\n", r.level, r.name, r.bot ? "yes" : "no",
                       r.tolerance, r.rhythmTotal ? 100.0 * r.rhythmWins / r.rhythmTotal : 0.0,
                       r.upgradedTolerance, r.seconds);
  return out;
}

}  // namespace sky::app::difficulty

namespace sky::app {

// Returns 1 when the setup fails, 2 for a --scene outside the levels and 0 once the rows are
// printed, whether or not the bot won.
int RunDifficulty(const RunOptions& common, const DifficultyOptions& options) {
  namespace d = difficulty;
  d::Settings s;
  std::error_code ec;
  // On Linux this link names the running binary, so the trials use the same build however the
  // program was started.
  s.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec || s.program.empty()) {
    fmt::print(stderr, "difficulty: cannot find this program's own path to run the trials\n");
    return 1;
  }
  s.contentDir = std::filesystem::absolute(common.contentDir).string();
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  s.jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  s.seed = common.seed;
  audio::SetGlobalMute(true);

  // The level order, from the level manager the game itself starts with.
  int first = 0, last = -1;
  std::vector<std::string> names;
  {
    store::Close();
    WorldOptions wo;
    wo.contentDir = common.contentDir;
    World world(wo);
    // The manager is looked at only after scene 1 has loaded. If any step fails, the range stays 0
    // to -1 and the check below rejects it.
    if (world.SceneCount() > 1 && world.LoadSceneNow(1) && LevelManager::Instance) {
      first = LevelManager::Instance->firstLevelIndex;
      last = LevelManager::Instance->lastLevelIndex;
    }
    for (int i = 0; i < world.SceneCount(); ++i) names.push_back(world.SceneName(i));
  }
  // Also keeps the range inside the scene list, so that indexing `names` in the loop stays within
  // bounds.
  if (last < first || last >= static_cast<int>(names.size())) {
    fmt::print(stderr, "difficulty: no level order in {} (run `skyhoop check`)\n", common.contentDir);
    return 1;
  }
  if (common.scene && (*common.scene < first || *common.scene > last)) {
    fmt::print(stderr, "--scene {}: the levels are scenes {} to {}\n", *common.scene, first, last);
    return 2;
  }
  std::vector<d::LevelRow> rows;
  for (int scene = first; scene <= last; ++scene) {
    if (common.scene && scene != *common.scene) continue;
    // Levels count from 1 at the first level scene: with first = 3, scene 5 is level 3.
    rows.push_back(d::MeasureLevel(s, scene, names[static_cast<size_t>(scene)], scene - first + 1));
    const d::LevelRow& r = rows.back();
    if (!options.markdown)
      fmt::print("level {:2}  scene {:2} {:9}  bot {:3}  tolerance {:2}  rhythm {:5.1f}%  with upgrades {:2}  seconds {:5.1f}\n",
                 r.level, r.scene, r.name, r.bot ? "yes" : "no", r.tolerance,
                 r.rhythmTotal ? 100.0 * r.rhythmWins / r.rhythmTotal : 0.0, r.upgradedTolerance, r.seconds);
    // Output to a pipe or file is buffered in blocks, so without the flush finished rows would not
    // show up while later levels are still running.
    std::fflush(stdout);
  }
  if (options.markdown) fmt::print("{}", d::Markdown(rows));
  return 0;
}

}  // namespace sky::app
