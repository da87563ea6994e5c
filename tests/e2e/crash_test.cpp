// The whole program killed at random moments while the bot plays: the save
// stays a sound store, every round the program reported is in it, and the
// next start plays on. And a save held by another program is left alone.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "support/run_binary.h"

namespace sky::test {
namespace {

using test_support::FreshSaveDir;
using test_support::ProgramPath;
using test_support::RunProgram;

// Starts the bot on `save` and kills it after `delay`, or as soon as it
// reports a round when `atReport`: the moment a report that came before
// its flush would lose the level. Returns its stdout.
std::string PlayAndKill(const std::string& save, std::chrono::milliseconds delay, bool atReport) {
  int out[2];
  if (pipe(out) != 0) return "";
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(out[0]);
    const std::string bin = ProgramPath();
    execl(bin.c_str(), bin.c_str(), "--headless", "--autoplay", "--mute", "--save-dir", save.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + delay;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || (atReport && text.find("round_end") != std::string::npos)) break;
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  char buffer[4096];
  ssize_t n;
  while ((n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  return text;
}

int IntField(const std::string& line, const std::string& name) {
  const auto at = line.find("\"" + name + "\":");
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + name.size() + 3));
}

struct Store {
  bool sound = false;
  int currentLevel = 1;
  int finishedTutorial = 0;
};

Store ReadStore(const std::string& save) {
  Store s;
  // Killed before it made a store: there is nothing to lose yet.
  if (!std::filesystem::exists(save + "/prefs.sqlite3")) {
    s.sound = true;
    return s;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((save + "/prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return s;
  }
  auto one = [db](const char* sql, std::string& text) {
    sqlite3_stmt* st = nullptr;
    bool row = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (row) text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return row;
  };
  std::string text;
  s.sound = one("PRAGMA integrity_check", text) && text == "ok";
  if (one("SELECT value FROM prefs WHERE key = 'CURRENT_LEVEL'", text)) s.currentLevel = std::stoi(text);
  if (one("SELECT value FROM prefs WHERE key = 'FINISHED_TUTORIAL'", text)) s.finishedTutorial = std::stoi(text);
  sqlite3_close(db);
  return s;
}

TEST(CrashTest, KillsAtRandomMomentsLoseNoReportedRound) {
  const std::string save = FreshSaveDir("kills");
  const unsigned seed = static_cast<unsigned>(std::random_device{}());
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMs(50, 600);
  int reported = 0;
  int wonLevel = 0;  // the highest regular level reported won
  bool tutorialWon = false;
  for (int kill = 0; kill < 20; ++kill) {
    // Every other kill waits for a report (however slow the machine) and
    // strikes at once: progress is made, and the moment after a report is
    // the one that matters.
    const bool atReport = kill % 2 == 1;
    const std::string out =
        PlayAndKill(save, std::chrono::milliseconds(atReport ? 30000 : delayMs(random)), atReport);
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = out.substr(at, end - at);
      if (line.find("\"round_end\"") == std::string::npos) continue;
      ++reported;
      EXPECT_EQ(line.find("\"saved\":false"), std::string::npos) << line;
      if (line.find("\"won\":true") == std::string::npos) continue;
      if (IntField(line, "scene") == 1)
        tutorialWon = true;
      else
        wonLevel = std::max(wonLevel, IntField(line, "level"));
    }
    const Store store = ReadStore(save);
    SCOPED_TRACE(fmt::format("kill {}", kill));
    ASSERT_TRUE(store.sound);
    if (tutorialWon) {
      EXPECT_EQ(store.finishedTutorial, 1);
    }
    if (wonLevel > 0) {
      EXPECT_GE(store.currentLevel, wonLevel + 1);
    }
  }
  EXPECT_GT(reported, 0);
  const auto next = RunProgram(fmt::format("--headless --autoplay --mute --rounds 1 --save-dir {}", save));
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_GE(IntField(next.out, "level"), std::max(wonLevel, 1)) << next.out;
  int aside = 0;
  for (auto& e : std::filesystem::directory_iterator(save))
    aside += e.path().filename().string().find(".corrupt-") != std::string::npos;
  EXPECT_EQ(aside, 0);
}

// A second copy of the game, or a tool holding the file: the game and
// `prefs` each say so in one line and exit 1; the save keeps its bytes.
TEST(CrashTest, ASaveInUseStopsTheGameAndPrefs) {
  const std::string save = FreshSaveDir("in-use");
  ASSERT_EQ(RunProgram(fmt::format("prefs set CURRENT_LEVEL 3 --save-dir {}", save)).exitCode, 0);
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open((save + "/prefs.sqlite3").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT * FROM prefs;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  // Both wait out the lock together: the test takes the wait once.
  const auto run = RunProgram(fmt::format(
      "--headless --autoplay --mute --rounds 1 --save-dir {0} >/dev/null 2>{0}/game.err & game=$!; "
      "{1} prefs list --save-dir {0} 2>{0}/prefs.err; prefs=$?; wait $game; echo \"$? $prefs\"",
      save, ProgramPath()));
  sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(run.out, "1 1\n");
  for (const char* name : {"game.err", "prefs.err"}) {
    SCOPED_TRACE(name);
    std::ifstream in(save + "/" + name);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("in use by another program"), std::string::npos) << all;
    EXPECT_NE(all.find(save + "/prefs.sqlite3"), std::string::npos) << all;
  }
  EXPECT_EQ(RunProgram(fmt::format("prefs get CURRENT_LEVEL --save-dir {}", save)).out, "3\n");
  for (auto& e : std::filesystem::directory_iterator(save))
    EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
}

// Saved values at the edge of what the game holds: the level number and the
// attempt counter stay at the largest int, a best far past any distance is
// shown as a large whole number, and nothing is undefined on the way.
TEST(SavedLimits, LevelsAttemptsAndBestsAtTheLimitsPlayOn) {
  const std::string save = FreshSaveDir("limits");
  for (const char* set : {"CURRENT_LEVEL 2147483647", "ATTEMPT_NUMBER 2147483647", "FINISHED_TUTORIAL 1",
                          "LEVEL_INDEX 2"})
    ASSERT_EQ(RunProgram(fmt::format("prefs set {} --save-dir {}", set, save)).exitCode, 0) << set;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((save + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO prefs VALUES('CURRENT_MAX_SCORE', 1, 1e300)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const auto run = RunProgram(fmt::format("--headless --autoplay --mute --rounds 1 --save-dir {}", save));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\"level\":2147483647,"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"best_m\":9000000000000000000"), std::string::npos) << run.out;
  EXPECT_EQ(RunProgram(fmt::format("prefs get CURRENT_LEVEL --save-dir {}", save)).out, "2147483647\n");
  const std::string attempt = RunProgram(fmt::format("prefs get ATTEMPT_NUMBER --save-dir {}", save)).out;
  EXPECT_TRUE(attempt == "2147483647\n" || attempt == "1\n") << attempt;  // lost, or won
}

// A record that did not reach the disk is a failed run, not an empty file
// and exit 0.
TEST(OutputFiles, ARecordOntoAFullDiskFailsTheRun) {
  const std::string save = FreshSaveDir("record-full");
  const auto run = RunProgram(fmt::format("--headless --autoplay --frames 120 --record /dev/full --save-dir {}", save));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("error: Cannot write the record file /dev/full: No space left on device"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace sky::test
