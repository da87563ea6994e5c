// `skyhoop check`: every scene (listed in build.json or not) and every
// template is loaded, each problem is printed as "file: /pointer: message",
// and the exit code says whether there were any.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/schema.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// The values the tests write here are the ones meant to fail: 0 and -3 for value, and an id that
// no object has for next.
class CkGem : public Component {
 public:
  float value = 1.0f;
  Ref<SceneObject> next;
  static void Describe(Schema<CkGem>& s) {
    // Positive excludes zero as well as negative numbers, so a written 0 is reported as "expected
    // a number greater than 0". The default of 1 passes.
    s.Field("value", &CkGem::value).Positive();
    s.Field("next", &CkGem::next);
  }
};
SKY_COMPONENT(CkGem)

// Events of each argument kind, for wiring to CkSink's methods.
class CkCaster : public Component {
 public:
  // The three argument types are what the wiring test pairs with the parameter types of CkSink.
  // There is deliberately no text event, so TakeText can only be fed by an argument written in the
  // scene.
  Event<int> onCount;
  Event<bool> onToggle;
  Event<float> onLevel;
  static void Describe(Schema<CkCaster>& s) {
    s.Field("onCount", &CkCaster::onCount);
    s.Field("onToggle", &CkCaster::onToggle);
    s.Field("onLevel", &CkCaster::onLevel);
  }
};
SKY_COMPONENT(CkCaster)

class CkSink : public Component {
 public:
  static void Describe(Schema<CkSink>& s) {
    s.Method("TakeFloat", &CkSink::TakeFloat);
    s.Method("TakeInt", &CkSink::TakeInt);
    s.Method("TakeBool", &CkSink::TakeBool);
    s.Method("TakeText", &CkSink::TakeText);
    s.Method("Reset", &CkSink::Reset);
  }
  void TakeFloat(float) {}
  void TakeInt(int) {}
  void TakeBool(bool) {}
  void TakeText(std::string) {}
  void Reset() {}
};
SKY_COMPONENT(CkSink)

const fs::path kFixture = SKYHOOP_SOURCE_DIR "/tests/fixtures/check";

// The code is 0 for valid content, 1 when problems were found and 2 when the directory is not a
// content directory.
struct CheckRun {
  int code = 0;
  std::string out;
  std::string err;
};

// Runs the command inside the test process, with both output streams redirected around the call.
// Options other than the directory keep their defaults.
CheckRun Check(const std::string& dir) {
  app::RunOptions common;
  app::CheckOptions options;
  options.dir = dir;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  CheckRun run;
  run.code = app::RunCheck(common, options);
  // Both captures have to be collected before the next call, because GoogleTest allows one active
  // capture per stream.
  run.err = ::testing::internal::GetCapturedStderr();
  run.out = ::testing::internal::GetCapturedStdout();
  return run;
}

// A copy of the fixture with some files replaced, removed when done.
class BrokenCopy {
 public:
  // The process id keeps test processes that run side by side apart. Two copies alive in one
  // process would share the directory, so a test holds one at a time.
  explicit BrokenCopy(const std::vector<std::pair<std::string, std::string>>& files)
      : dir_(fs::temp_directory_path() / fmt::format("skyhoop_check_{}", getpid())) {
    // A run that was cut short may have left a directory with the same process id behind, and its
    // files would mix with the fixture's.
    fs::remove_all(dir_);
    fs::copy(kFixture, dir_, fs::copy_options::recursive);
    for (const auto& [name, text] : files) {
      // Empty text means removal, so this helper cannot write an empty file.
      if (text.empty()) {
        fs::remove(dir_ / name);
      } else {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the check reads it.
        std::ofstream(dir_ / name, std::ios::trunc) << text;
      }
    }
  }
  ~BrokenCopy() { fs::remove_all(dir_); }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

TEST(Check, ValidContentPassesAndSaysWhatWasChecked) {
  const CheckRun run = Check(kFixture.string());
  EXPECT_EQ(run.code, 0) << run.err;
  // The counts come from the fixture directory, so adding a scene or template there changes this
  // line.
  EXPECT_EQ(run.out, kFixture.string() + ": 2 scenes and 2 templates are valid\n");
  EXPECT_EQ(run.err, "");
}

TEST(Check, EveryProblemInEveryFileIsPrintedWithItsPlace) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;  // "" removes the file
    std::vector<std::string> lines;                          // DIR stands for the copy
  };
  // The value 0 is the boundary that Positive must refuse.
  const std::string badValue = R"({"objects": [{"id": "lone", "components": [{"type": "CkGem", "value": 0}]}]})";
  // The order of the lines is part of the expectation. With problems in two files, the listed
  // scenes/level.json comes before the unlisted scenes/extra.json, so the files are not taken
  // alphabetically, and the total comes last.
  const std::vector<Case> cases = {
      {"a scene of the build list",
       {{"scenes/level.json", R"({"objects": [{"id": "c", "components": [{"type": "CkGem", "next": {"ref": "g9"}}]}]})"}},
       {"DIR/scenes/level.json: /objects/0/components/0/next: no object with id \"g9\"", "1 error in DIR"}},
      {"a scene left out of the build list", {{"scenes/extra.json", badValue}},
       {"DIR/scenes/extra.json: /objects/0/components/0/value: expected a number greater than 0", "1 error in DIR"}},
      {"a template no scene uses", {{"templates/spare.json", R"({"id": "spare", "layer": "Lava"})"}},
       {"DIR/templates/spare.json: /layer: expected a layer name from layers.json, got \"Lava\"", "1 error in DIR"}},
      {"problems in two files",
       {{"scenes/extra.json", badValue}, {"scenes/level.json", "{\"objects\": [\n  {\"id\": 5}\n]}"}},
       {"DIR/scenes/level.json: /objects/0/id: expected an id string, got 5",
        "DIR/scenes/extra.json: /objects/0/components/0/value: expected a number greater than 0", "2 errors in DIR"}},
      {"no build list", {{"build.json", ""}}, {"DIR/build.json: cannot open the file", "1 error in DIR"}},
  };
  for (const Case& c : cases) {
    // The copy lives for one turn of the loop, so each case starts from the untouched fixture.
    BrokenCopy copy(c.files);
    const CheckRun run = Check(copy.Dir());
    EXPECT_EQ(run.code, 1) << c.what;
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    // Each search starts again from the beginning, so the path put in must not itself contain
    // "DIR".
    for (size_t at; (at = expected.find("DIR")) != std::string::npos;) expected.replace(at, 3, copy.Dir());
    EXPECT_EQ(run.err, expected) << c.what;
    EXPECT_EQ(run.out, "") << c.what;
  }
}

// A call's own args take precedence over the event's value. Without them the event type must match
// the parameter, with int to float as the one accepted conversion, and a method without parameters
// fits whichever event raises it.
TEST(Check, WiredCallsMustTakeWhatTheEventPasses) {
  struct Case {
    // args is raw JSON text, and an empty string leaves the key out of the call altogether.
    std::string event, method, args;  // args: the call's own "args" list
    bool fits;
  };
  const std::vector<Case> cases = {
      {"onCount", "TakeFloat", "", true},  // an integer widens to a number
      {"onCount", "TakeInt", "", true},
      {"onToggle", "TakeBool", "", true},
      {"onLevel", "TakeFloat", "", true},
      {"onToggle", "Reset", "", true},            // takes nothing of the event
      {"onToggle", "TakeFloat", "[2.5]", true},   // its own argument
      {"onLevel", "TakeText", "[\"hi\"]", true},
      {"onToggle", "TakeFloat", "", false},
      {"onLevel", "TakeInt", "", false},  // a number never narrows
      {"onCount", "TakeBool", "", false},
      {"onLevel", "TakeBool", "", false},
      {"onCount", "TakeText", "", false},  // no event passes text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event + " -> " + c.method + c.args);
    // Doubled braces are literal braces to fmt. With args "[2.5]" the text ends in "method":
    // "TakeFloat", "args": [2.5]}.
    const std::string call = fmt::format(R"({{"target": "sink", "component": "CkSink", "method": "{}"{}}})", c.method,
                                         c.args.empty() ? "" : ", \"args\": " + c.args);
    // The call goes in as a format argument, so its own braces are not parsed again. The caster is
    // object 0 and names the sink that follows it, which makes the target a forward reference.
    BrokenCopy copy({{"scenes/extra.json",
                      fmt::format(R"({{"objects": [{{"id": "caster", "components": [{{"type": "CkCaster", "{}": [{}]}}]}},
                                   {{"id": "sink", "components": [{{"type": "CkSink"}}]}}]}})",
                                  c.event, call)}});
    const CheckRun run = Check(copy.Dir());
    if (c.fits) {
      EXPECT_EQ(run.code, 0);
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(run.code, 1);
    // The expected text stops after "takes ", which leaves the rest of the wording free to change.
    const std::string place =
        fmt::format("{}/scenes/extra.json: /objects/0/components/0/{}/0/method: CkSink.{} takes ", copy.Dir(), c.event,
                    c.method);
    // Searching backwards from position 0 can match only at the start, so 0 means that the output
    // begins with this text.
    EXPECT_EQ(run.err.rfind(place, 0), 0u) << run.err;
    // The leading newline requires the total to stand on a line of its own, and the 1 shows that
    // the bad call is reported once.
    EXPECT_NE(run.err.find("\n1 error in " + copy.Dir() + "\n"), std::string::npos) << run.err;
  }
}

TEST(Check, ABrokenTemplatePlacedByTwoScenesIsReportedOnce) {
  BrokenCopy copy({{"templates/gem.json", R"({"id": "gem", "name": "Gem", "components": [{"type": "CkGem", "value": -3}]})"},
                   {"scenes/extra.json", R"({"objects": [{"template": "gem", "id": "g2"}]})"}});
  const CheckRun run = Check(copy.Dir());
  EXPECT_EQ(run.code, 1);
  // The problem is placed in the template's own file, with a pointer that starts at the template's
  // root. The exact comparison would fail if each scene that places the template repeated the
  // line.
  EXPECT_EQ(run.err, fmt::format("{0}/templates/gem.json: /components/0/value: expected a number greater than 0\n"
                                 "1 error in {0}\n",
                                 copy.Dir()));
}

TEST(Check, ADirectoryThatIsNotThereIsAnError) {
  const CheckRun run = Check("/nonexistent/skyhoop-content");
  // Code 2 sets a directory that cannot be checked apart from content that was checked and has
  // errors, and no total is printed.
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "/nonexistent/skyhoop-content: not a content directory\n");
}

}  // namespace
}  // namespace sky
