// The skyhoop program from the outside: a headless run, the checker on the
// shipped content and on a broken copy, bad arguments, the common flags on
// either side of a command, and an edit through the real components.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_binary.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
using test_support::FreshSaveDir;
using test_support::RunProgram;
using test_support::RunResult;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A copy of the shipped content for one test, removed when done.
class ContentCopy {
 public:
  explicit ContentCopy(const std::string& name)
      : dir_(fs::temp_directory_path() / fmt::format("skyhoop-cli-{}-{}", name, getpid())) {
    fs::remove_all(dir_);
    fs::copy(SKYHOOP_SOURCE_DIR "/content", dir_, fs::copy_options::recursive);
  }
  ~ContentCopy() { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << text;
    return (dir_ / name).string();
  }

 private:
  fs::path dir_;
};

TEST(Cli, HeadlessRunForSomeFramesEndsNormally) {
  const RunResult r = RunProgram("--headless --frames 300 --save-dir " + FreshSaveDir("cli-headless"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Cli, CheckPassesOnTheShippedContent) {
  const RunResult r = RunProgram("check content");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("content: ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" are valid\n"), std::string::npos) << r.out;
}

TEST(Cli, CheckOnABrokenCopyNamesFilePointerAndProblem) {
  ContentCopy copy("broken");
  // A scene outside the build list is checked all the same.
  const std::string file =
      copy.Write("scenes/zz_broken.json", R"({"objects": [{"id": "x", "layer": "Nowhere"}]})");
  const std::string line = file + ": /objects/0/layer: expected a layer name from layers.json, got \"Nowhere\"";
  // The content directory as the command's argument, or as the common
  // flag before or after the command.
  for (const std::string& args : {"check " + copy.Dir(), "--content " + copy.Dir() + " check",
                                  "check --content " + copy.Dir()}) {
    const RunResult r = RunProgram(args);
    EXPECT_EQ(r.exitCode, 1) << args;
    EXPECT_NE(r.err.find(line + "\n"), std::string::npos) << args << "\n" << r.err;
  }
}

TEST(Cli, BadArgumentsExitNonZeroWithAMessage) {
  struct Case {
    std::string args;
    std::string message;
  };
  const std::string save = " --save-dir " + FreshSaveDir("cli-args");
  const std::vector<Case> cases = {
      {"--bogus", "The following argument was not expected: --bogus"},
      {"--frames -3", "--frames"},
      {"--log-level loud", "--log-level"},
      {"edit", "scene is required"},
      {"edit x.json", "command is required"},
      {"--headless --frames 1 --scene 99" + save, "--scene 99: there are"},
      {"check /nonexistent/skyhoop", "/nonexistent/skyhoop: not a content directory"},
      {"edit /nonexistent/level.json Reset", "/nonexistent/level.json: cannot open the file"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProgram(c.args);
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
  }
}

TEST(Cli, ALevelThatCannotLoadStopsTheRunWithAnError) {
  ContentCopy copy("unloadable");
  // The tutorial, which a fresh save opens from the boot scene.
  copy.Write("scenes/tutorial.json", R"({"objects": [{"id": "x", "layer": "Nowhere"}]})");
  const RunResult r =
      RunProgram("--headless --autoplay --rounds 1 --content " + copy.Dir() + " --save-dir " + FreshSaveDir("cli-unloadable"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("/objects/0/layer: expected a layer name"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("failed to load; stopping"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("round_end"), std::string::npos) << r.out;
}

// A persistent template that is there but broken stops the run like a
// scene that does not load; one that is absent lets a bounded run go on,
// but not wait forever for rounds that no level manager will ever load.
TEST(Cli, ABrokenOrMissingGlobalManagerNeverHangsTheRun) {
  ContentCopy copy("global-manager");
  const std::string save = FreshSaveDir("cli-global-manager");
  std::string text = ReadFile(copy.Dir() + "/templates/GlobalManager.json");
  const std::string field = "\"firstLevelIndex\": 2";
  ASSERT_NE(text.find(field), std::string::npos);
  copy.Write("templates/GlobalManager.json", text.replace(text.find(field), field.size(), "\"firstLevelIndex\": \"two\""));
  for (const char* bound : {"--autoplay --rounds 1", "--frames 120"}) {
    SCOPED_TRACE(bound);
    const RunResult r = RunProgram(fmt::format("--headless {} --content {} --save-dir {}", bound, copy.Dir(), save));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("GlobalManager.json: /components/1/firstLevelIndex: expected"), std::string::npos) << r.err;
  }
  fs::remove(copy.Dir() + "/templates/GlobalManager.json");
  const RunResult rounds =
      RunProgram(fmt::format("--headless --autoplay --rounds 1 --content {} --save-dir {}", copy.Dir(), save));
  EXPECT_EQ(rounds.exitCode, 1);
  EXPECT_NE(rounds.err.find("Global Manager Prefab is Null"), std::string::npos) << rounds.err;
  EXPECT_NE(rounds.err.find("--rounds 1 can never be reached"), std::string::npos) << rounds.err;
  const RunResult frames = RunProgram(fmt::format("--headless --frames 60 --content {} --save-dir {}", copy.Dir(), save));
  EXPECT_EQ(frames.exitCode, 0) << frames.err;
}

TEST(Cli, ABadNumberIsOneLineNamingTheFlagAndTheRange) {
  struct Case {
    std::string flag, value, expected;
  };
  const std::vector<Case> cases = {
      {"--frames", "-3", "a whole number of frames, 0 or more"},
      {"--frames", "abc", "a whole number of frames, 0 or more"},
      {"--frames", "1.5", "a whole number of frames, 0 or more"},
      {"--frames", "7x", "a whole number of frames, 0 or more"},
      {"--rounds", "0", "a whole number of rounds, 1 or more"},
      {"--scene", "-1", "a whole build index, 0 or more"},
      {"--memory-mb", "99999999999", "a whole number of megabytes, 1 or more"},
      {"--seconds", "-2", "a number of seconds, 0 or more"},
      {"--seconds", "nan", "a number of seconds, 0 or more"},
  };
  for (const Case& c : cases) {
    const RunResult r = RunProgram("--headless " + c.flag + " " + c.value);
    EXPECT_EQ(r.exitCode, 2) << c.flag << " " << c.value;
    EXPECT_EQ(r.err, c.flag + ": expected " + c.expected + ", got \"" + c.value +
                         "\"\nRun with --help for more information.\n")
        << c.flag << " " << c.value;
  }
  const RunResult r = RunProgram("--headless --frames 0 --seconds 0.5 --save-dir " + FreshSaveDir("cli-frames"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

TEST(Cli, EditRunsARealCommandAndWritesOnlyWhatChanged) {
  ContentCopy copy("edit");
  const std::string before =
      "{\n  \"objects\": [\n    {\n      \"id\": \"tools\",\n      \"components\": [\n        {\n"
      "          \"type\": \"HandyEditingScript\",\n          \"applicableTransforms\": [\n"
      "            {\n              \"ref\": \"crate\"\n            }\n          ]\n        }\n      ]\n"
      "    },\n    {\n      \"id\": \"crate\",\n      \"transform\": {\n        \"position\": [\n"
      "          1,\n          2.5,\n          3\n        ]\n      }\n    }\n  ]\n}\n";
  const std::string file = copy.Write("scenes/tools.json", before);
  const std::string authored = "1,\n          2.5,\n          3";
  std::string after = before;
  after.replace(after.find(authored), authored.size(), "0,\n          0,\n          0");

  // The common flag after the command, and again a refused object.
  RunResult r = RunProgram("edit " + file + " ResetTransforms --object crate --content " + copy.Dir());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--object crate: no component has the command \"ResetTransforms\""), std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(file), before);

  r = RunProgram("--content " + copy.Dir() + " edit " + file + " ResetTransforms --object tools");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, file + ": ResetTransforms ran on 1 component\n");
  EXPECT_EQ(ReadFile(file), after);
}

}  // namespace
}  // namespace sky
