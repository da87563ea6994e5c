// A first game from a fresh save: the bot wins the tutorial and the first
// level, and the save store and the analytics log tell the same story.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace sky::test {
namespace {

using test_support::FreshSaveDir;
using test_support::RunProgram;

std::vector<nlohmann::json> JsonLines(std::istream& in) {
  std::vector<nlohmann::json> lines;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line.front() == '{') lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// `prefs list`: KEY<TAB>TYPE<TAB>VALUE a line.
std::map<std::string, std::string> Prefs(const std::string& save) {
  const auto run = RunProgram("prefs list --save-dir " + save);
  std::map<std::string, std::string> values;
  std::istringstream in(run.out);
  std::string key, type, value;
  while (in >> key >> type >> value) values[key] = value;
  return values;
}

TEST(CampaignTest, TheBotWinsTheTutorialAndTheFirstLevelFromAFreshSave) {
  const std::string save = FreshSaveDir("campaign");
  const auto run = RunProgram("--headless --autoplay --rounds 2 --save-dir " + save);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  std::istringstream out(run.out);
  const std::vector<nlohmann::json> rounds = JsonLines(out);
  ASSERT_EQ(rounds.size(), 2u) << run.out;
  int earned = 0;
  for (size_t i = 0; i < rounds.size(); ++i) {
    SCOPED_TRACE(rounds[i].dump());
    EXPECT_EQ(rounds[i]["event"], "round_end");
    EXPECT_EQ(rounds[i]["scene"], static_cast<int>(i) + 1);  // the tutorial, then level 1
    EXPECT_EQ(rounds[i]["won"], true);
    EXPECT_EQ(rounds[i]["attempt"], 1);
    // A won flight reaches the end of the path: a first best, on display.
    EXPECT_GT(rounds[i]["distance_m"].get<int>(), 0);
    EXPECT_EQ(rounds[i]["best_m"], rounds[i]["distance_m"]);
    EXPECT_EQ(rounds[i]["new_best"], true);
    earned += rounds[i]["cash"].get<int>();
  }

  std::map<std::string, std::string> prefs = Prefs(save);
  EXPECT_EQ(prefs["FINISHED_TUTORIAL"], "1");
  EXPECT_EQ(prefs["CURRENT_LEVEL"], "2");
  EXPECT_EQ(prefs["LEVEL_INDEX"], "3");
  EXPECT_EQ(prefs["ATTEMPT_NUMBER"], "1");
  // A won level starts the next one from nothing: no best, no upgrades.
  EXPECT_EQ(prefs["CURRENT_MAX_SCORE"], "0");
  for (const char* track : {"TRAMPOLINE_UPGRADE_INDEX", "JUMP_UPGRADE_INDEX", "CASH_UPGRADE_INDEX"})
    EXPECT_EQ(prefs[track], "0") << track;
  // What was paid in, less what the bot spent on upgrades.
  const int cash = std::stoi(prefs["cash"]);
  EXPECT_GT(cash, 0);
  EXPECT_LE(cash, earned);

  std::ifstream analyticsFile(save + "/analytics.ndjson");
  std::vector<std::string> progress;
  int purchases = 0;
  for (const nlohmann::json& e : JsonLines(analyticsFile)) {
    if (e["service"] == "design") {
      purchases += e["event"].get<std::string>().rfind("Upgrade:Level", 0) == 0;
      continue;
    }
    std::string entry = e["event"].get<std::string>();
    if (e.contains("level"))
      entry += fmt::format(" {}/{}", e["level"].get<int>(), e["attempt"].get<int>());
    progress.push_back(entry);
  }
  // The tutorial is announced as level 1, and so is the first regular level.
  EXPECT_EQ(progress, (std::vector<std::string>{"GameStart", "LevelStart 1/1", "LevelComplete 1/1",
                                                "LevelStart 1/1", "LevelComplete 1/1"}));
  EXPECT_EQ(cash < earned, purchases > 0);
}


TEST(CampaignTest, TheThrownBallLevelIsWonAndReportedLikeTheOthers) {
  const std::string save = FreshSaveDir("thrown");
  ASSERT_EQ(RunProgram("prefs set FINISHED_TUTORIAL 1 --save-dir " + save).exitCode, 0);
  const auto run = RunProgram("--headless --autoplay --scene 5 --rounds 1 --save-dir " + save);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::istringstream out(run.out);
  const std::vector<nlohmann::json> rounds = JsonLines(out);
  ASSERT_EQ(rounds.size(), 1u) << run.out;
  EXPECT_EQ(rounds[0]["scene"], 5);
  EXPECT_EQ(rounds[0]["won"], true);
  // The ball's streak, as the character's is on the other levels.
  ASSERT_TRUE(rounds[0].contains("multiplier_max")) << rounds[0].dump();
  EXPECT_GT(rounds[0]["multiplier_max"].get<int>(), 1);
  EXPECT_FALSE(test_support::HasErrorLine(run.err)) << run.err;
}

}  // namespace
}  // namespace sky::test
