// The start-up choice of scene, the end of a level and the frame-rate tiers.
#include "flow/level_manager.h"

#include "flow_fixture.h"
#include "platform/device.h"
#include "support/temp_dirs.h"

#include <unistd.h>

#include <filesystem>

namespace sky::test {
namespace {

using K = PlayerPrefKeys;

// Runs the level flow on fixture content and reads the result from the active scene, the store,
// the log and the reported events. The saved keys must be in place before the world boots, because
// start-up chooses its scene from them; FlowWorld writes them first. A round played to its end
// then updates the same keys, which later starts read. The last tests cover the frame-rate tiers,
// the loading bar and a level whose file cannot be loaded.
TEST(LevelManagerTest, StartUpChoosesTheScene) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    int openScene;
    int expectScene;
    int announcedLevel;  // 0: no level start
  };
  // Scene index and level number are separate: a saved index of 3 without a level number loads
  // scene 3 but announces level 1. Migration goes one past the saved end, from index 2 to scene 3
  // and from level 5 to 6. With the saved index at 4 there is nothing newer, so scene 2 and level
  // 4 stay as stored.
  const std::vector<Case> cases = {
      {"fresh install plays the tutorial", {}, 0, 1, 1},
      {"tutorial done loads the saved level", {{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 3}}, 0, 3, 1},
      {"level 2 without the tutorial flag", {{K::CurrentLevel, 2}}, 0, 2, 2},
      {"completed set with new levels migrates",
       {{K::FinishedTutorialLevel, 1}, {K::PlayerFinishedTheDemo, 1}, {K::LastSavedLevelIndex, 2},
        {K::LastSavedLevel, 5}, {K::LevelIndex, 2}},
       0, 3, 6},
      {"completed set without new levels",
       {{K::FinishedTutorialLevel, 1}, {K::PlayerFinishedTheDemo, 1}, {K::LastSavedLevelIndex, 4},
        {K::LevelIndex, 2}, {K::CurrentLevel, 4}},
       0, 2, 4},
      {"a level opened directly plays on", {{K::FinishedTutorialLevel, 1}}, 3, 3, 0},
      {"a damaged level index loads the first level", {{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 99}}, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowWorld w(c.keys);
    w.Boot(c.openScene);
    EXPECT_EQ(w.Scene(), c.expectScene);
    // The whole list is compared, so a level start that is doubled, or reported for a level opened
    // directly, fails the case.
    std::vector<std::string> expected = {"GameStart"};
    if (c.announcedLevel) expected.push_back(fmt::format("LevelStart {} 1", c.announcedLevel));
    EXPECT_EQ(w.LevelEvents(), expected);
  }
}

TEST(LevelManagerTest, MigrationKeepsOnlyItsKeys) {
  // The keys mix what must survive, such as the sound state, with what must go, such as the cash
  // and the attempt number.
  FlowWorld w({{K::FinishedTutorialLevel, 1}, {K::PlayerFinishedTheDemo, 1}, {K::LastSavedLevelIndex, 2},
               {K::LastSavedLevel, 5}, {K::SFXState, 1}, {K::VibrationState, 1}, {"cash", 300},
               {K::AttemptNumber, 4}});
  w.Boot();
  EXPECT_TRUE(w.logs.Contains("<color=cyan> Update detected! </color>"));
  // The default of -1 keeps a missing key apart from a stored 0, which matters for the music state
  // below.
  EXPECT_EQ(store::GetInt(K::LevelIndex, -1), 3);
  EXPECT_EQ(store::GetInt(K::CurrentLevel, -1), 6);
  EXPECT_EQ(store::GetInt(K::SFXState, -1), 1);
  EXPECT_EQ(store::GetInt(K::MusicState, -1), 0);  // read with default 0, written back
  EXPECT_FALSE(store::HasKey("cash"));
  EXPECT_FALSE(store::HasKey(K::AttemptNumber));
  EXPECT_FALSE(store::HasKey(K::PlayerFinishedTheDemo));
  // The settings panel woke before the migration cleared the store; its
  // key is gone until it wakes again.
  EXPECT_FALSE(store::HasKey(K::VibrationState));
}

TEST(LevelManagerTest, DamagedLevelIndexIsReported) {
  FlowWorld w({{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 99}});
  w.Boot();
  // The error has to name the damaged index; the scene loaded in its place is covered by the
  // start-up cases.
  EXPECT_TRUE(w.logs.Contains(LogLevel::Error, "99"));
}

TEST(LevelManagerTest, LevelEndWritesProgress) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> keys;
    int scene;
    bool won;
    int expectScene;
    std::vector<std::pair<const char*, int>> expectKeys;
  };
  // An expected -1 means the key is absent: losing a level writes no level number. Winning the
  // last level wraps to scene 2 and saves the number just played, so LastSavedLevel is 3 while
  // CurrentLevel moves on to 4. A repeated win raises CurrentLevel from 9 to 10 but leaves
  // LastSavedLevel at 3. The tutorial win leads to scene 2 as level 1.
  const std::vector<Case> cases = {
      {"a regular level won", {{K::FinishedTutorialLevel, 1}, {K::CurrentLevel, 3}}, 2, true, 3,
       {{K::LevelIndex, 3}, {K::CurrentLevel, 4}}},
      {"a level lost reloads it", {{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 3}}, 3, false, 3,
       {{K::LevelIndex, 3}, {K::CurrentLevel, -1}}},
      {"the last level won the first time", {{K::FinishedTutorialLevel, 1}, {K::CurrentLevel, 3}}, 4, true, 2,
       {{K::LevelIndex, 2}, {K::CurrentLevel, 4}, {K::LastSavedLevelIndex, 4}, {K::LastSavedLevel, 3},
        {K::PlayerFinishedTheDemo, 1}, {K::ThanksForPlayingPopup, 1}}},
      {"the last level won again",
       {{K::FinishedTutorialLevel, 1}, {K::CurrentLevel, 9}, {K::PlayerFinishedTheDemo, 1},
        {K::LastSavedLevelIndex, 4}, {K::LastSavedLevel, 3}},
       4, true, 2,
       {{K::LevelIndex, 2}, {K::CurrentLevel, 10}, {K::LastSavedLevel, 3}, {K::ThanksForPlayingPopup, 1}}},
      {"the tutorial won", {}, 1, true, 2,
       {{K::FinishedTutorialLevel, 1}, {K::LevelIndex, 2}, {K::CurrentLevel, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowWorld w(c.keys);
    // Opens the level under test directly, so the case does not depend on the scene start-up would
    // choose.
    w.Boot(c.scene);
    w.PlayRound(c.won);
    EXPECT_EQ(w.Scene(), c.expectScene);
    for (auto& [key, value] : c.expectKeys) EXPECT_EQ(store::GetInt(key, -1), value) << key;
  }
}

TEST(LevelManagerTest, FrameRateByMemory) {
  // The sizes lie on both sides of each limit: below 1024 gives 30, from 1024 up to 2047 gives 40,
  // and 2048 gives 60.
  const std::vector<std::pair<int, int>> cases = {{1023, 30}, {1024, 40}, {2047, 40}, {2048, 60}};
  for (auto [megabytes, fps] : cases) {
    // Set before the world boots, since the frame rate is chosen during start-up.
    device::OverrideSystemMemoryMB(megabytes);
    FlowWorld w;
    w.Boot();
    EXPECT_EQ(device::TargetFrameRate(), fps) << megabytes;
  }
  // The override is process-wide, so the last size must not stay in force for later tests.
  device::OverrideSystemMemoryMB(0);
}

TEST(LevelManagerTest, LoadingBarFollowsTheLoad) {
  FlowWorld w;
  w.Boot();
  // The bar starts at 0 and shows the load's 0.9 of building as full
  // before the new scene is switched in.
  auto* bar = w.world->FindInScenes<UIImage>(true);
  ASSERT_NE(bar, nullptr);
  // The finished first load leaves the bar full, which makes the drop to 0 after the next request
  // meaningful.
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
  w.Levels().LoadLevel(3);
  w.world->Frames(1);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.0f);
}


TEST(LevelManagerTest, ALevelThatFailsToLoadIsNotAnnounced) {
  // The flow content with the third level's file gone.
  namespace fs = std::filesystem;
  // The process id in the name keeps test runs at the same time out of each other's copy.
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop-flow-broken-{}", getpid());
  fs::remove_all(dir);
  fs::copy("tests/fixtures/flow", dir, fs::copy_options::recursive);
  test_support::RemoveAtExit(dir);
  // The file is removed from the copy, so the shared fixture stays whole for the other tests.
  fs::remove(dir / "scenes" / "level_c.json");
  store::Close();
  log::Recorder logs;
  analytics::Recorder reports;
  {
    // The inner scope ends the world before the store is closed, the same order as in FlowWorld,
    // which is not used here because its content directory is fixed.
    WorldOptions options;
    options.contentDir = dir.string();
    World world(options);
    ASSERT_TRUE(world.LoadSceneNow(0));
    world.Frames(60);
    // Counted after the first load has finished, so the events of start-up are not mistaken for
    // ones from the failing load.
    const size_t before = reports.Reports().size();
    const int scene = world.ActiveScene()->BuildIndex();
    LevelManager::Instance->LoadLevel(4);
    // One and a half seconds give the load time to fail and a wrong level start time to be
    // reported.
    world.Frames(90);
    EXPECT_EQ(world.ActiveScene()->BuildIndex(), scene);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Scene 4 did not load"));
    // No level start is reported for the level that never came.
    EXPECT_EQ(reports.Reports().size(), before);
  }
  store::Close();
}

}  // namespace
}  // namespace sky::test
