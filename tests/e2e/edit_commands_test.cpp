// `skyhoop edit` with the game's own editor commands: method names and
// editor labels, commands that work through a routine, the command list,
// and a refused command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "economy/upgrades_manager.h"
#include "platform/content.h"
#include "platform/world.h"
#include "support/run_binary.h"
#include "util/temp_content.h"

namespace sky {
namespace {

using test_support::FixtureContent;
using test_support::RunProgram;
using test_support::RunResult;

// A spline from (2, 0, 0) to (5, 0, 0) and a ball well away from it; a
// tools object listing a crate under a shelf, with the crate as the target
// (parenting the shelf to its own child is a cycle); an upgrades manager
// with two cash steps for its generator.
constexpr const char* kScene = R"({"objects": [
  {"id": "path", "components": [{"type": "BezierSpline",
    "points": [[2, 0, 0], [3, 1, 0], [4, 1, 0], [5, 0, 0]]}]},
  {"id": "ball", "transform": {"position": [9, 9, 9]}, "components": [{"type": "SplineFollower",
    "spline": {"ref": "path", "component": "BezierSpline"}, "speed": 0.5, "shotSpeed": 2,
    "shotDuration": 1}]},
  {"id": "shelf", "transform": {"position": [1, 1, 1]},
   "children": [{"id": "crate", "transform": {"position": [1, 2.5, 3]}}]},
  {"id": "tools", "components": [{"type": "HandyEditingScript",
    "applicableTransforms": [{"ref": "crate"}]}]},
  {"id": "cycle", "components": [{"type": "HandyEditingScript",
    "applicableTransforms": [{"ref": "shelf"}], "targetGO": {"ref": "crate"}}]},
  {"id": "shop", "components": [{"type": "UpgradesManager",
    "cashUpgrades": [{"upgradeValue": -1, "scoreValue": 3, "cost": 7},
                     {"upgradeValue": -1, "scoreValue": 3, "cost": 9}]}]}
]}
)";

// Binary mode keeps the bytes as they are, since tests compare the result with kScene for
// equality. A file that cannot be opened reads as "".
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// googletest builds a new fixture object for each test, so each one starts from the authored
// kScene and may change the file freely. Within one test the edits add up unless the file is
// written back.
class EditCommandsTest : public ::testing::Test {
 protected:
  FixtureContent content_{"edit_commands", kScene};
  // Built from content_.dir, so it must stay declared after content_: members are initialized in
  // declaration order.
  const std::string file_ = content_.dir + "/scenes/fixture.json";

  // The arguments are pasted into one command line, so a label with spaces needs its own quotes,
  // as in "\"Reset Transforms\"".
  RunResult Edit(const std::string& args) { return RunProgram("edit " + file_ + " " + args + " --content " + content_.dir); }

  // The scene file as it is now, opened as the editor opens it.
  struct Opened {
    // Declared before scene, so the writer is destroyed first, while the world it was opened on
    // still exists.
    World world;
    std::unique_ptr<SceneWriter> scene;
    explicit Opened(const std::string& dir, const std::string& file) : world(Options(dir)) {
      std::vector<ContentError> errors;
      scene = SceneWriter::Open(world, file, errors);
      // EXPECT, because a fatal ASSERT cannot be used in a constructor. After a failure scene
      // stays null.
      EXPECT_TRUE(scene) << (errors.empty() ? "" : errors.front().Text());
    }
    // Static because it supplies the argument that constructs world, before the other members
    // exist.
    static WorldOptions Options(const std::string& dir) {
      WorldOptions o;
      o.contentDir = dir;
      return o;
    }
    // Needs a scene that opened; an id that is not in the scene throws from at().
    SceneObject& Object(const std::string& id) const { return *scene->Ids().at(id); }
  };
};

// The ball is authored at (9, 9, 9), so finding it at (2, 0, 0), the first point of the spline,
// shows that the command moved it and that the move was saved.
TEST_F(EditCommandsTest, MovePathRunsToTheEndAndLeavesTheObjectOnThePathStart) {
  const RunResult r = Edit("MovePath --object ball");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, file_ + ": MovePath ran on 1 component\n");
  Opened opened(content_.dir, file_);
  const glm::vec3 p = opened.Object("ball").GetTransform().LocalPosition();
  // Compared with a tolerance because the position is computed in floats and then passes through
  // the JSON text.
  EXPECT_NEAR(p.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.y, 0.0f, 1e-5f);
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  // The launch-speed easing ran to its end too: the authored speed is back.
  EXPECT_NE(ReadFile(file_).find("\"speed\": 0.5"), std::string::npos) << ReadFile(file_);
}

TEST_F(EditCommandsTest, CommandsAnswerToTheirMethodNameAndTheirEditorLabel) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"ResetTransforms", "tools"}, {"\"Reset Transforms\"", "tools"},
      {"Calculate", "shop"},        {"\"Set Cash Upgrades\"", "shop"}};
  const std::string authored = ReadFile(file_);
  for (const auto& [command, object] : names) {
    // Puts the authored scene back before each command. Otherwise the label would find the crate
    // already at zero, or the upgrades already set, and pass without doing anything.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << authored;
    const RunResult r = Edit(command + " --object " + object);
    ASSERT_EQ(r.exitCode, 0) << command << "\n" << r.err;
    Opened opened(content_.dir, file_);
    if (object == "tools") {
      // The crate is authored at (1, 2.5, 3) under the shelf, so a local position of exactly zero
      // can only come from the command.
      EXPECT_EQ(opened.Object("crate").GetTransform().LocalPosition(), glm::vec3(0.0f)) << command;
    } else {
      const auto* shop = opened.Object("shop").Get<UpgradesManager>();
      ASSERT_EQ(shop->cashUpgrades.size(), 2u);
      // Both steps are authored with upgradeValue -1, so 10 and 14 show that the command ran and
      // that its results were written.
      EXPECT_EQ(shop->cashUpgrades[0].upgradeValue, 10.0f) << command;
      EXPECT_EQ(shop->cashUpgrades[1].upgradeValue, 14.0f) << command;
    }
  }
}

TEST_F(EditCommandsTest, ListNamesEachComponentsCommandsWithTheirLabels) {
  RunResult r = Edit("--list --object tools");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Compared as a whole, so the order of the commands counts too, and --object must keep the other
  // objects out of the list.
  EXPECT_EQ(r.out,
            "tools: HandyEditingScript: ResetTransforms (\"Reset Transforms\"), ParentTransformsToTarget "
            "(\"Parent Transforms To Target\"), UnparentChildren (\"Unparent children inside transforms\"), "
            "DeleteChildrenInsideTransforms (\"Delete all children inside transforms\"), DeleteTransforms "
            "(\"Delete the transforms\")\n");
  r = Edit("--list");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A command without a label is listed by its bare name, as MovePath is; one with a label has it
  // in quotes and parentheses after the name.
  for (const char* line : {"path: BezierSpline: Test\n", "ball: SplineFollower: MovePath, CalculateCurveDistance\n",
                           "shop: UpgradesManager: Calculate (\"Set Cash Upgrades\")\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
  // The shelf has no components and so no commands, and an object without commands gets no line.
  EXPECT_EQ(r.out.find("shelf"), std::string::npos) << r.out;
  // Listing must not save the scene, not even in another layout.
  EXPECT_EQ(ReadFile(file_), kScene);
}

// Exit code 1 stands for a command that was found but whose result was refused, 2 for arguments
// that do not make a valid request.
TEST_F(EditCommandsTest, RefusalsAndUsageErrorsLeaveTheFileAlone) {
  struct Case {
    std::string args;
    int exitCode;
    std::string error;
  };
  const std::vector<Case> cases = {
      // The shelf cannot become a child of its own child.
      {"\"Parent Transforms To Target\" --object cycle", 1, "left unchanged"},
      {"--object tools", 2, "expected a command or --list after the scene file, got nothing"},
      {"ResetTransforms --list", 2, "edit: --list takes no COMMAND, got \"ResetTransforms\""},
      {"--list --object nope", 2, "--object nope: no object with this id"},
  };
  for (const Case& c : cases) {
    const RunResult r = Edit(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << "\n" << r.err;
    // The cases share one file, so this check also guarantees that the next case starts from the
    // authored scene.
    EXPECT_EQ(ReadFile(file_), kScene) << c.args;
  }
}

}  // namespace
}  // namespace sky
