// `skyhoop edit`: commands run on a fixture scene, and the file they leave:
// rewritten byte for byte when nothing changed, only the changes written
// otherwise, and untouched on any error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/options.h"
#include "platform/content.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

struct EdWheel {
  float radius = 1.0f;
  int spokes = 6;
  static void Describe(Schema<EdWheel>& s) {
    s.Field("radius", &EdWheel::radius);
    s.Field("spokes", &EdWheel::spokes);
  }
};

// Commands that change fields, move, reparent, destroy and create objects.
class EdProbe : public Component {
 public:
  float power = 1.0f;
  int count = 0;
  std::string label;
  Ref<SceneObject> target;
  std::vector<Ref<SceneObject>> items;
  EdWheel wheel;

  static void Describe(Schema<EdProbe>& s) {
    s.Field("power", &EdProbe::power);
    s.Field("count", &EdProbe::count);
    s.Field("label", &EdProbe::label);
    s.Field("target", &EdProbe::target);
    s.Field("items", &EdProbe::items);
    s.Field("wheel", &EdProbe::wheel);
    s.Method("SetLabel", &EdProbe::SetLabel);
    s.Command("Bump", &EdProbe::Bump);
    s.Command("Lift", &EdProbe::Lift);
    s.Command("Adopt", &EdProbe::Adopt);
    s.Command("Drop", &EdProbe::Drop);
    s.Command("DropAndWait", &EdProbe::DropAndWait);
    s.Command("Spawn", &EdProbe::Spawn);
    s.Command("PointAtNew", &EdProbe::PointAtNew);
    s.Command("Retire", &EdProbe::Retire);
    s.Command("Idle", &EdProbe::Idle);
  }
  void SetLabel(std::string text) { label = std::move(text); }
  void Bump() {
    power *= 2.0f;
    ++count;
    ++wheel.spokes;
  }
  void Lift() { GetTransform().SetLocalPosition(GetTransform().LocalPosition() + glm::vec3(0, 1, 0)); }
  void Adopt() {
    for (auto& item : items)
      if (item) item->SetParent(target.Get(), true);
  }
  void Drop() {
    for (auto& item : items)
      if (item) World::Current().Destroy(item.Get());
  }
  // A command that removes objects and then works on over a few frames.
  void DropAndWait() {
    Drop();
    Run(C_Wait());
  }
  Routine C_Wait() {
    for (int i = 0; i < 3; ++i) co_await NextFrame{};
    power += 1.0f;
  }
  void Spawn() {
    SceneObject* spark = World::Current().CreateObject("Spark", &Object());
    spark->GetTransform().SetLocalPosition({0.0f, 0.5f, 0.0f});
    auto* probe = spark->Add<EdProbe>();
    probe->power = 7.0f;
    probe->target = &Object();
  }
  void PointAtNew() { target = World::Current().CreateObject("Nameless", &Object()); }
  void Retire() {
    Object().name = "Retired";
    Object().layer = 2;
    Object().SetActive(false);
    World::Current().Destroy(this);
  }
  void Idle() {}
};
SKY_COMPONENT(EdProbe)

class EdRelay : public Component {
 public:
  Event<> onFire;
  static void Describe(Schema<EdRelay>& s) { s.Field("onFire", &EdRelay::onFire); }
};
SKY_COMPONENT(EdRelay)

const fs::path kFixture = SKYHOOP_SOURCE_DIR "/tests/fixtures/edit";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

struct EditRun {
  int code = 0;
  std::string err;
};

// Each test edits its own copy of the fixture content.
class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           fmt::format("skyhoop_edit_{}_{}", ::testing::UnitTest::GetInstance()->current_test_info()->name(), getpid());
    fs::remove_all(dir_);
    fs::copy(kFixture, dir_, fs::copy_options::recursive);
    original_ = ReadFile(Scene());
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Scene() const { return (dir_ / "scenes" / "level.json").string(); }
  std::string Text() const { return ReadFile(Scene()); }
  static std::string Expected(const std::string& name) { return ReadFile(kFixture / "expected" / name); }

  EditRun Edit(const std::string& command, std::vector<std::string> objects) {
    app::RunOptions common;
    common.contentDir = dir_.string();
    app::EditOptions options;
    options.sceneFile = Scene();
    options.command = command;
    options.objects = std::move(objects);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EditRun run;
    run.code = app::RunEdit(common, options);
    run.err = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    return run;
  }

  // World positions of some objects of the scene file as it is now.
  std::vector<glm::vec3> WorldPositions(const std::vector<std::string>& ids) const {
    WorldOptions wo;
    wo.contentDir = dir_.string();
    World world(wo);
    std::vector<ContentError> errors;
    auto scene = SceneWriter::Open(world, Scene(), errors);
    EXPECT_TRUE(scene) << (errors.empty() ? "" : errors.front().Text());
    std::vector<glm::vec3> out;
    for (const std::string& id : ids) {
      auto it = scene ? scene->Ids().find(id) : std::map<std::string, SceneObject*>::const_iterator();
      EXPECT_TRUE(scene && it != scene->Ids().end()) << id;
      out.push_back(scene && it != scene->Ids().end() ? it->second->GetTransform().Position() : glm::vec3(NAN));
    }
    return out;
  }

  fs::path dir_;
  std::string original_;
};

TEST_F(EditTest, UnchangedSceneIsRewrittenByteForByte) {
  const EditRun run = Edit("Idle", {"boss", "box", "crate1", "crate1/lid"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), original_);
  EXPECT_FALSE(fs::exists(Scene() + ".tmp"));
}

TEST_F(EditTest, ChangedFieldsAreWrittenInPlaceAndOnlyThey) {
  // power 1.5 -> 3 in place, count added in field order, and only the
  // changed field of the nested record.
  const EditRun run = Edit("Bump", {"boss"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), Expected("bump.json"));
}

TEST_F(EditTest, ReparentMovesNodesAndKeepsTheWorldPose) {
  const std::vector<std::string> ids = {"box", "ball", "crate1", "crate1/lid"};
  const std::vector<glm::vec3> before = WorldPositions(ids);
  const EditRun run = Edit("Adopt", {"boss"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Box and the crate instance become the shelf's children, in the order
  // moved; the instance takes its new local pose as "set" entries.
  EXPECT_EQ(Text(), Expected("adopt.json"));
  const std::vector<glm::vec3> after = WorldPositions(ids);
  for (size_t i = 0; i < ids.size(); ++i) {
    EXPECT_NEAR(after[i].x, before[i].x, 1e-4) << ids[i];
    EXPECT_NEAR(after[i].y, before[i].y, 1e-4) << ids[i];
    EXPECT_NEAR(after[i].z, before[i].z, 1e-4) << ids[i];
  }
}

TEST_F(EditTest, DestroyRemovesNodesAndEmptiesReferencesToThem) {
  // Box and crate1 go; Boss's list keeps two empty entries, and the relay's
  // calls to them are dropped.
  const EditRun run = Edit("Drop", {"boss"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), Expected("drop.json"));
}

TEST_F(EditTest, ObjectsRemovedBeforeACommandsRoutineRunsOnAreStillWrittenAsRemoved) {
  const EditRun run = Edit("DropAndWait", {"boss"});
  ASSERT_EQ(run.code, 0) << run.err;
  // As Drop, and the routine's own change once it has run to its end.
  std::string expected = Expected("drop.json");
  EXPECT_NE(Text(), expected);
  const std::string power = "\"power\": 2.5";
  ASSERT_NE(Text().find(power), std::string::npos) << Text();
  std::string text = Text();
  text.replace(text.find(power), power.size(), "\"power\": 1.5");
  EXPECT_EQ(text, expected);
}

TEST_F(EditTest, TemplateInstanceChangesBecomeSetEntries) {
  ASSERT_EQ(Edit("Bump", {"crate1", "crate1/lid"}).code, 0);
  // A second edit starts from the overrides the first one wrote.
  const EditRun run = Edit("Lift", {"crate1"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), Expected("template_set.json"));
}

TEST_F(EditTest, ObjectPropertiesAndRemovedComponentsAreWritten) {
  // Name, layer and active go where they belong among Box's keys; its
  // component's entry goes.
  const EditRun run = Edit("Retire", {"box"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), Expected("retire.json"));
}

TEST_F(EditTest, ObjectsMadeByACommandAreWrittenInFull) {
  const EditRun run = Edit("Spawn", {"boss"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(Text(), Expected("spawn.json"));
}

TEST_F(EditTest, RefusedEditsNameTheProblemAndLeaveTheFileUntouched) {
  struct Case {
    std::string command;
    std::vector<std::string> objects;
    std::string error;
  };
  const std::string scene = "scenes/level.json";
  const std::vector<Case> cases = {
      {"Bump", {"nope"}, "--object nope: no object with this id"},
      {"Fly", {"boss"},
       "--object boss: no component has the command \"Fly\" (its components have Bump, Lift, Adopt, Drop, "
       "DropAndWait, Spawn, PointAtNew, Retire, Idle)"},
      {"Fly", {"shelf"}, "--object shelf: no component has the command \"Fly\" (its components have no commands)"},
      {"Fly", {}, "no component of the scene has the command \"Fly\""},
      // crate1 lists its lid: deleting or moving it would change the template.
      {"Drop", {"crate1"},
       "/objects/3: cannot delete \"crate1/lid\", part of template instance \"crate1\": objects of a "
       "template instance keep the template's structure"},
      {"Adopt", {"crate1"}, "/objects/3: cannot move \"crate1/lid\" out of template instance \"crate1\""},
      // Box moves Ball under crate1.
      {"Adopt", {"box"}, "/objects/3: cannot put \"ball\" into template instance \"crate1\""},
      // Nail has no id, so "set" cannot reach it.
      {"Bump", {}, "cannot save the change to \"Nail\": it has no id in the template of template instance \"crate1\""},
      {"Retire", {"crate1"}, "/objects/3: cannot remove a component of \"crate1\" of template instance \"crate1\""},
      {"PointAtNew", {"boss"},
       "/objects/0/components/0/target: EdProbe.target refers to an object without an id; give the object an "
       "id first"},
  };
  for (const Case& c : cases) {
    const EditRun run = Edit(c.command, c.objects);
    EXPECT_NE(run.code, 0) << c.command;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << c.command << "\n" << run.err;
    EXPECT_NE(run.err.find("left unchanged"), std::string::npos) << run.err;
    EXPECT_EQ(Text(), original_) << c.command;
    EXPECT_FALSE(fs::exists(Scene() + ".tmp"));
  }
}

TEST_F(EditTest, MalformedSceneReportsTheLoaderErrorsAndStaysAsItIs) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"{\"objects\": [\n  {\"id\": \"a\",}\n]}\n", "level.json: invalid JSON at line 2, column 14"},
      {"{\"objects\": [{\"id\": \"a\", \"components\": [{\"type\": \"EdProbe\", \"power\": \"high\"}]}]}\n",
       "level.json: /objects/0/components/0/power: expected a number, got \"high\""},
      {"{\"objects\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}\n", "level.json: /objects/1/id: duplicate id \"a\""},
  };
  for (const Case& c : cases) {
    WriteFile(Scene(), c.text);
    const EditRun run = Edit("Idle", {"a"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(Text(), c.text);
  }
}

}  // namespace
}  // namespace sky
