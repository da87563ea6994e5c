// The rehearsal scene from the command line: scripted keys 1 and 2 on the
// shipped scene and on content copies with other test values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_binary.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
using test_support::FreshSaveDir;
using test_support::RunProgram;
using test_support::RunResult;

// Whole log lines, compared for equality, so each must match what the scene logs character for
// character. A ball knocked off the path has no entry here; the tests pass "" for it.
const char* const kOutcomes[] = {"Char DUNKED!", "BALL ONLY DUNKED!", "Ragdoll"};

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// The rehearsal scene's place in the build order of a content directory.
int RigSceneIndex(const fs::path& content) {
  // A missing or malformed build.json throws from parse, and a missing "scenes" key throws from
  // at(), so the test fails here and not with a wrong index.
  const nlohmann::json scenes = ReadJson(content / "build.json").at("scenes");
  for (size_t i = 0; i < scenes.size(); ++i)
    if (scenes[i] == "dev_curve_test") return static_cast<int>(i);
  // Records the failure without stopping, so the caller still goes on to start the program, with
  // scene -1.
  ADD_FAILURE() << "dev_curve_test is not in " << (content / "build.json");
  return -1;
}

// Counts only lines equal to `line` in full; an outcome with a prefix or a suffix on its line
// counts as 0.
int CountLines(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l == line ? 1 : 0;
  return n;
}

// Runs the rehearsal scene for 600 frames with these keys ("FRAME KEY"
// lines) from `content`; the log is in the result's stderr.
RunResult RunRig(const std::string& name, const std::string& keys, const fs::path& content) {
  const std::string save = FreshSaveDir("curve-rig-" + name);
  const fs::path keysFile = fs::path(save) / "keys.txt";
  // The temporary stream closes at the end of this statement, so the keys are on disk before the
  // program starts.
  std::ofstream(keysFile) << keys;
  return RunProgram(fmt::format("--headless --scene {} --keys {} --frames 600 --save-dir {} --content {} --log-level info",
                                RigSceneIndex(content), keysFile.string(), save, content.string()));
}

// A copy of the shipped content whose rig has other test values.
class RigContentCopy {
 public:
  RigContentCopy(const std::string& name, const nlohmann::json& rigValues)
      : dir_(fs::temp_directory_path() / fmt::format("skyhoop-curve-rig-{}-{}", name, getpid())) {
    // A leftover directory would make the copy below fail, since it is not told to overwrite
    // existing files.
    fs::remove_all(dir_);
    // Registered before the copy: if a later line of the constructor throws, the destructor does
    // not run.
    test_support::RemoveAtExit(dir_);
    fs::copy(SKYHOOP_SOURCE_DIR "/content", dir_, fs::copy_options::recursive);
    const fs::path scene = dir_ / "scenes" / "dev_curve_test.json";
    nlohmann::json json = ReadJson(scene);
    bool found = false;
    for (auto& object : json.at("objects")) {
      if (!object.contains("components")) continue;
      for (auto& component : object.at("components"))
        if (component.value("type", "") == "CurveTest") {
          // Replaces the named keys and leaves the component's other values as shipped.
          component.update(rigValues);
          found = true;
        }
    }
    // Without a match the copy would play like the shipped scene and the wrong outcome would hide
    // the cause.
    EXPECT_TRUE(found) << "no CurveTest in " << scene;
    std::ofstream(scene, std::ios::trunc) << json.dump(2);
  }
  ~RigContentCopy() { fs::remove_all(dir_); }
  // A second object with the same dir_ would have its files deleted by whichever is destroyed
  // first.
  RigContentCopy(const RigContentCopy&) = delete;
  RigContentCopy& operator=(const RigContentCopy&) = delete;
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
};

// The expected outcome must be logged exactly once and the others not at all. With "" no entry
// matches, so all three counts must be 0.
void ExpectOutcome(const RunResult& r, const std::string& expected) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(test_support::HasErrorLine(r.err)) << r.err;
  for (const std::string outcome : kOutcomes)
    EXPECT_EQ(CountLines(r.err, outcome), outcome == expected ? 1 : 0) << outcome << "\n" << r.err;
}

TEST(CurveRigTest, TheShippedSceneDunksOnceHoweverOftenItIsReplayed) {
  struct Case {
    const char* name;
    const char* keys;
  };
  // The last press of key 1 comes at frame 480 at the latest, which leaves 120 of the 600 frames
  // for the shot to finish.
  const Case cases[] = {
      {"once", "10 1\n"},
      {"replayed", "10 1\n300 2\n360 1\n"},
      {"replayed-twice", "10 1\n300 2\n360 1\n420 2\n480 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOutcome(RunRig(c.name, c.keys, SKYHOOP_SOURCE_DIR "/content"), "Char DUNKED!");
  }
}

TEST(CurveRigTest, OtherTestValuesGiveTheOtherOutcomes) {
  struct Case {
    const char* name;
    nlohmann::json values;
    const char* outcome;  // "" for the ball knocked off the path
  };
  const std::vector<Case> cases = {
      {"ball-dunk", {{"curveTestValue", 1}, {"valueToOnlyShowball", 1.5}}, "BALL ONLY DUNKED!"},
      {"ragdoll", {{"curveTestValue", 0.7}}, "Ragdoll"},
      {"knocked", {{"curveTestValue", 0.4}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lives until the end of the iteration, so the directory outlasts the run that reads it.
    const RigContentCopy content(c.name, c.values);
    ExpectOutcome(RunRig(c.name, "10 1\n", content.Dir()), c.outcome);
  }
}

}  // namespace
}  // namespace sky::test
