// The whole program on a save directory: first start, saved progress, and a
// damaged save set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"

namespace sky::test {
namespace {

using test_support::FreshSaveDir;
using test_support::RunProgram;

// A file that does not exist reads as "", so a log that was never written shows up as a failed
// search in the tests.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ProgressTest, FirstStartPlaysTheTutorialAndReportsIt) {
  const std::string save = FreshSaveDir("first");
  const auto run = RunProgram(fmt::format("--headless --autoplay --save-dir {} --frames 600", save));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string analytics = ReadFile(save + "/analytics.ndjson");
  // The search is on the raw text of the line, so key order and spacing in the analytics file
  // matter here.
  EXPECT_NE(analytics.find(R"("event":"GameStart")"), std::string::npos) << analytics;
  EXPECT_NE(analytics.find(R"("event":"LevelStart","level":1,"attempt":1)"), std::string::npos) << analytics;
  // The game's commentary goes to its log file; the terminal stays quiet.
  EXPECT_NE(ReadFile(save + "/skyhoop.log").find("LevelStart: level1"), std::string::npos);
  // This holds for a run without --log-level; any line on stderr, even a harmless one, fails the
  // test.
  EXPECT_EQ(run.err, "");
}

TEST(ProgressTest, SavedLevelIsLoadedInsteadOfTheTutorial) {
  const std::string save = FreshSaveDir("saved");
  // Each command is a program run of its own, so the values reach the game only through the store
  // on disk. ASSERT, because the rest means nothing without them.
  ASSERT_EQ(RunProgram(fmt::format("prefs set CURRENT_LEVEL 2 --save-dir {}", save)).exitCode, 0);
  ASSERT_EQ(RunProgram(fmt::format("prefs set LEVEL_INDEX 3 --save-dir {}", save)).exitCode, 0);
  const auto run = RunProgram(fmt::format("--headless --save-dir {} --frames 120 --log-level debug", save));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string analytics = ReadFile(save + "/analytics.ndjson");
  EXPECT_NE(analytics.find(R"("event":"LevelStart","level":2,"attempt":1)"), std::string::npos) << analytics;
  // The progress is still there for the next start.
  EXPECT_EQ(RunProgram(fmt::format("prefs get LEVEL_INDEX --save-dir {}", save)).out, "3\n");
}

TEST(ProgressTest, DamagedSaveIsSetAsideAndTheGameRuns) {
  const std::string save = FreshSaveDir("damaged");
  // Plain text where the store should be; the stream closes at the end of the statement, before
  // the game opens the file.
  std::ofstream(save + "/prefs.sqlite3") << "definitely not a store";
  const auto run = RunProgram(fmt::format("--headless --save-dir {} --frames 120", save));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("not a readable store"), std::string::npos) << run.err;
  int asideCount = 0;
  // rfind(prefix, 0) == 0 tests whether the name starts with the prefix, and each match adds 1.
  // Exactly one file is expected, whatever follows the prefix.
  for (auto& e : std::filesystem::directory_iterator(save))
    asideCount += e.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0;
  EXPECT_EQ(asideCount, 1);
  // The damaged file held no settings, so this value must come from a working store made after it
  // was set aside.
  EXPECT_EQ(RunProgram(fmt::format("prefs get VIBRATION_STATE --save-dir {}", save)).out, "1\n");
}

TEST(ProgressTest, PrefsCommandFormats) {
  const std::string save = FreshSaveDir("prefs");
  // Here --save-dir stands before the command and below after it; both places must work.
  ASSERT_EQ(RunProgram(fmt::format("--save-dir {} prefs set CURRENT_MAX_SCORE 12.5", save)).exitCode, 0);
  ASSERT_EQ(RunProgram(fmt::format("prefs set cash 35 --int --save-dir {}", save)).exitCode, 0);
  EXPECT_EQ(RunProgram(fmt::format("prefs list --save-dir {}", save)).out,
            "CURRENT_MAX_SCORE\tfloat\t12.5\ncash\tint\t35\n");
  // Exit code 2 covers a key that is not stored, cash set without --int although it is already
  // stored as an int, and a value that is not a number.
  EXPECT_EQ(RunProgram(fmt::format("prefs get NOT_THERE --save-dir {}", save)).exitCode, 2);
  EXPECT_EQ(RunProgram(fmt::format("prefs set cash 3 --save-dir {}", save)).exitCode, 2);
  EXPECT_EQ(RunProgram(fmt::format("prefs set ATTEMPT_NUMBER x --save-dir {}", save)).exitCode, 2);
  ASSERT_EQ(RunProgram(fmt::format("prefs clear --save-dir {}", save)).exitCode, 0);
  EXPECT_EQ(RunProgram(fmt::format("prefs list --save-dir {}", save)).out, "");
}

}  // namespace
}  // namespace sky::test

namespace sky::test {
namespace {

TEST(ProgressTest, InterruptFlushesTheStoreAndExitsCleanly) {
  const std::string save = test_support::FreshSaveDir("interrupt");
  // The settings panel writes its switch when it wakes, without a flush of
  // its own: only the quit flush can have saved it.
  const auto run = test_support::RunProgram(fmt::format(
      "--headless --save-dir {0} & pid=$!; "
      "for i in $(seq 100); do [ -f {0}/skyhoop.log ] && [ -s {0}/skyhoop.log ] && break; sleep 0.1; done; "
      "sleep 0.3; kill -INT $pid; wait $pid",
      save));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Read by a new process, so the value must have reached the disk before the interrupted one
  // ended.
  EXPECT_EQ(test_support::RunProgram(fmt::format("prefs get VIBRATION_STATE --save-dir {}", save)).out, "1\n");
}

}  // namespace
}  // namespace sky::test
