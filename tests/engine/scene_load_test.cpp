// Scene loading: progress, replacement, kept objects, failures, startup.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/schema.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr double k60 = 1.0 / 60.0;
// Labels of the probes in the order they woke. It is shared by the whole program, so the fixture
// clears it for each test.
std::vector<std::string> g_woken;

class RtLoadProbe : public Component {
 public:
  // Makes label settable from scene and template files. OnWake records it, so the list also shows
  // that fields are filled before waking.
  static void Describe(Schema<RtLoadProbe>& s) { s.Field("label", &RtLoadProbe::label); }
  void OnWake() override { g_woken.push_back(label); }
  void OnFrame() override { ++frames; }
  std::string label;
  int frames = 0;
};
SKY_COMPONENT(RtLoadProbe)

// Keeps its object for the whole run as soon as it wakes.
class RtKeeper : public Component {
 public:
  static void Describe(Schema<RtKeeper>&) {}
  void OnWake() override {
    ++wakes;
    // Called while the scene is still waking its objects, so the object leaves the scene's root
    // list in the middle of that pass.
    World::Current().KeepAcrossLoads(&Object());
  }
  void OnFrame() override { ++frames; }
  int wakes = 0;
  int frames = 0;
};
SKY_COMPONENT(RtKeeper)

// Leaves something behind when it goes, as an effect spawner does.
class RtSpawnOnDestroy : public Component {
 public:
  void OnDestroyed() override {
    // Runs while the old scene is being taken down, so the new object appears at a moment when its
    // scene is already going away.
    spawned = World::Current().CreateObject("Spawned");
    spawned->Add<RtLoadProbe>()->label = "Spawned";
  }
  // Static, because the component is gone by the time the test looks. The Ref reads as empty once
  // the object it names is destroyed.
  static inline Ref<SceneObject> spawned;
};

// Build indices in the fixture's build list, as passed to the load calls.
enum Scenes { kFamily = 0, kTen = 1, kKeeper = 2, kBroken = 4 };

// objectsPerLoadFrame limits how many objects an asynchronous load builds in one frame.
WorldOptions FixtureOptions(int objectsPerLoadFrame = 64) {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/runtime";
  o.objectsPerLoadFrame = objectsPerLoadFrame;
  return o;
}

class SceneLoadTest : public ::testing::Test {
 protected:
  // Three objects a frame spread the ten-object scene over several frames, so the tests can look
  // at a load that is half done.
  SceneLoadTest() : world_(FixtureOptions(3)) { g_woken.clear(); }
  // Runs frames until the load is done (at most 50).
  int FramesUntilDone(const LoadOperation& op) {
    int n = 0;
    // The limit turns a load that never finishes into a failed check in the caller instead of a
    // hang.
    while (!op.done && n < 50) {
      world_.Frame(k60);
      ++n;
    }
    return n;
  }
  World world_;
};

TEST_F(SceneLoadTest, ProgressRunsToNineTenthsOverFramesThenOneWhenDone) {
  ASSERT_TRUE(world_.LoadSceneNow(kFamily));
  Ref<SceneObject> old = world_.FindObject("P");
  ASSERT_TRUE(old);
  auto op = world_.LoadSceneAsync(kTen);
  EXPECT_EQ(op->progress, 0.0f);
  std::vector<float> progress;
  while (!op->done && progress.size() < 20) {
    world_.Frame(k60);
    progress.push_back(op->progress);
    // In the activation frame the old scene is already replaced, so the checks below hold only for
    // the frames before it.
    if (op->done) break;
    // Until activation the old scene plays on and the new one is unseen.
    EXPECT_TRUE(old);
    EXPECT_EQ(world_.ActiveScene()->BuildIndex(), kFamily);
    EXPECT_EQ(world_.FindObject("T0"), nullptr);
    // The family scene adds no labels of its own, so an entry here would mean that an object of
    // the new scene woke before activation.
    EXPECT_TRUE(g_woken.empty());
  }
  // 10 objects, 3 a frame: 3, 6, 9, 10 built, then activation.
  const std::vector<float> expected = {0.27f, 0.54f, 0.81f, 0.9f, 1.0f};
  // Building fills the first nine tenths: 3 of 10 objects give 0.9 * 3 / 10 = 0.27. The last tenth
  // comes with activation, in a frame of its own.
  ASSERT_EQ(progress.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(progress[i], expected[i], 1e-5) << i;
  EXPECT_TRUE(op->done);
  EXPECT_FALSE(op->failed);
  EXPECT_EQ(world_.ActiveScene()->BuildIndex(), kTen);
  EXPECT_EQ(world_.ActiveScene()->Name(), "ten");
  EXPECT_FALSE(old);
  EXPECT_EQ(world_.ActiveScene()->Roots().size(), 10u);
  EXPECT_EQ(g_woken.size(), 10u);
  EXPECT_EQ(g_woken.front(), "T0");
}

TEST_F(SceneLoadTest, KeptObjectsSurviveTheLoadAndDoNotWakeAgain) {
  ASSERT_TRUE(world_.LoadSceneNow(kKeeper));
  // The root after the keeper still wakes, though the keeper moved out of
  // the scene's list while it woke.
  EXPECT_EQ(g_woken, (std::vector<std::string>{"After"}));
  SceneObject* keeperObject = world_.FindObject("Keeper");
  ASSERT_NE(keeperObject, nullptr);
  // A Ref can be tested after the load even if its target was destroyed, which a plain pointer
  // cannot.
  Ref<RtKeeper> keeper = keeperObject->Get<RtKeeper>();
  Ref<SceneObject> after = world_.FindObject("After");
  ASSERT_TRUE(after);
  EXPECT_EQ(keeperObject->GetScene(), &world_.PersistentScene());

  auto op = world_.LoadSceneAsync(kTen);
  FramesUntilDone(*op);
  ASSERT_TRUE(op->done);
  EXPECT_FALSE(after);
  ASSERT_TRUE(keeper);
  EXPECT_EQ(keeper->wakes, 1);
  // The counter must rise by one a frame after the load, so the kept object is still updated, and
  // only once per frame.
  const int frames = keeper->frames;
  world_.Frames(2, k60);
  EXPECT_EQ(keeper->frames, frames + 2);
  EXPECT_EQ(world_.FindObject("Keeper"), keeperObject);
}

TEST_F(SceneLoadTest, KeepingAChildKeepsItsWholeTree) {
  ASSERT_TRUE(world_.LoadSceneNow(kFamily));
  SceneObject* a1 = world_.FindObject("P/A/A1");
  ASSERT_NE(a1, nullptr);
  // A1 sits two levels below the root P. The full path must still resolve after the load, while
  // the other root, Q, goes with its scene.
  world_.KeepAcrossLoads(a1);
  ASSERT_TRUE(world_.LoadSceneNow(kTen));
  EXPECT_EQ(world_.FindObject("P/A/A1"), a1);
  EXPECT_EQ(world_.FindObject("Q"), nullptr);
  EXPECT_EQ(a1->GetScene(), &world_.PersistentScene());
}

TEST_F(SceneLoadTest, ObjectsMadeWhileTheOldSceneUnloadsGoWithIt) {
  world_.CreateEmptyScene(0, "Old");
  // Each spawner makes its object during the unload. The new scene must then hold exactly its own
  // ten roots, so that none of the three ended up in it.
  for (int i = 0; i < 3; ++i) world_.CreateObject("Spawner")->Add<RtSpawnOnDestroy>();
  ASSERT_TRUE(world_.LoadSceneNow(kTen));
  EXPECT_FALSE(RtSpawnOnDestroy::spawned);
  EXPECT_EQ(world_.FindObject("Spawned"), nullptr);
  EXPECT_EQ(world_.ActiveScene()->Roots().size(), 10u);
}

TEST_F(SceneLoadTest, ALoadReplacedByAnotherEndsAsFailed) {
  auto first = world_.LoadSceneAsync(kTen);
  // One frame builds three of the ten objects, so the second request arrives with the first load
  // partly built.
  world_.Frame(k60);
  auto second = world_.LoadSceneAsync(kFamily);
  // Both flags are set by the second request itself, before another frame runs. done means only
  // that the load is over; failed tells how it ended.
  EXPECT_TRUE(first->failed);
  EXPECT_TRUE(first->done);
  FramesUntilDone(*second);
  EXPECT_TRUE(second->done);
  EXPECT_FALSE(second->failed);
  EXPECT_EQ(world_.ActiveScene()->BuildIndex(), kFamily);
  EXPECT_EQ(world_.FindObject("T0"), nullptr);
}

struct FailCase {
  const char* name;
  int buildIndex;
  const char* error;  // part of the message
};
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SceneLoadFailure : public SceneLoadTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(SceneLoadFailure, FailedLoadNamesTheProblemAndKeepsTheScene) {
  ASSERT_TRUE(world_.LoadSceneNow(kFamily));
  // Created before the load, so that it catches the error line the load logs.
  log::Recorder recorder;
  auto op = world_.LoadSceneAsync(GetParam().buildIndex);
  FramesUntilDone(*op);
  EXPECT_TRUE(op->done);
  EXPECT_TRUE(op->failed);
  EXPECT_NE(op->error.find(GetParam().error), std::string::npos) << op->error;
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, GetParam().error));
  EXPECT_EQ(world_.ActiveScene()->BuildIndex(), kFamily);
  EXPECT_NE(world_.FindObject("P/A/A1"), nullptr);
  std::string error;
  // The immediate load must report the same problem as the asynchronous one, through its error
  // argument.
  EXPECT_FALSE(world_.LoadSceneNow(GetParam().buildIndex, &error));
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneLoadFailure,
    ::testing::Values(
        FailCase{"UnknownComponent", kBroken,
                 "scenes/broken.json: /objects/0/components/0/type: unknown component type "
                 "\"NoSuchComponent\""},
        FailCase{"NoSuchIndex", 99,
                 "build.json: /scenes: no scene with build index 99 (there are 5)"},
        FailCase{"NegativeIndex", -1, "no scene with build index -1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SceneLoadContent, MissingBuildListIsAnError) {
  WorldOptions o;
  o.contentDir = SKYHOOP_SOURCE_DIR "/tests/fixtures/runtime/no-such-dir";
  // Creating the world with a missing directory is not itself an error; the problem is reported by
  // the first load.
  World world(o);
  std::string error;
  EXPECT_FALSE(world.LoadSceneNow(0, &error));
  EXPECT_NE(error.find("no-such-dir/build.json: cannot open the file"), std::string::npos) << error;
}

// ---------------------------------------------------------------- startup

int* g_startupCalls = nullptr;
// Starts at -2 because -1 is what the hook reads while no scene has loaded, so the two can be told
// apart.
int g_startupSceneIndex = -2;

TEST(SceneLoadStartup, HookRunsOnceBeforeTheFirstScene) {
  // The static initialiser adds the hook once per process, even when the test is repeated.
  static const bool added = [] {
    World::AddStartupHook([] {
      // The pointer is null outside this test, so the hook does nothing for the worlds of other
      // tests.
      if (!g_startupCalls) return;
      ++*g_startupCalls;
      g_startupSceneIndex = World::Current().ActiveScene()->BuildIndex();
    });
    return true;
  }();
  ASSERT_TRUE(added);
  int calls = 0;
  g_startupCalls = &calls;
  {
    World world(FixtureOptions());
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(world.LoadSceneNow(kFamily));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(g_startupSceneIndex, -1);  // no scene had loaded yet
    auto op = world.LoadSceneAsync(kTen);
    // At the default of 64 objects a frame all ten are built in one frame and activated in the
    // next, so three are enough.
    world.Frames(3, k60);
    EXPECT_TRUE(op->done);
    EXPECT_EQ(calls, 1);
  }
  // calls is a local of this test, so the pointer is cleared before it goes out of scope.
  g_startupCalls = nullptr;
}

// ---------------------------------------------------------------- templates

TEST_F(SceneLoadTest, CloneTemplateBuildsAndWakesTheTree) {
  SceneObject* probe = world_.CloneTemplate("probe");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->name, "Probe");
  EXPECT_NE(probe->Find("Inner"), nullptr);
  // Both have woken by the time CloneTemplate returns, the parent before its child.
  EXPECT_EQ(g_woken, (std::vector<std::string>{"Probe", "Inner"}));
  EXPECT_EQ(world_.FindObject("Probe"), probe);
}

TEST_F(SceneLoadTest, CloneOfAMissingTemplateIsAnErrorLine) {
  log::Recorder recorder;
  EXPECT_EQ(world_.CloneTemplate("nothing"), nullptr);
  EXPECT_TRUE(recorder.Contains(LogLevel::Error, "templates/nothing.json: cannot open the file"));
}

}  // namespace
}  // namespace sky
