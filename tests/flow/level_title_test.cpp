// The start screen's title counts the player's levels, so a second pass
// through the level order reads on from the first.
#include <gtest/gtest.h>

#include "flow/level_manager.h"
#include "flow/level_title.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

struct TitleCase {
  const char* name;
  int savedLevel;  // 0: no key saved
  const char* shown;
};

// Level 1 loaded from the shipped content and one frame run, so the title
// has begun; null when the scene has no title.
const LevelTitle* BeginLevelOne(World& world) {
  if (!world.LoadSceneNow(2)) return nullptr;
  world.Frame(1.0 / 60.0);
  return world.FindInScenes<LevelTitle>();
}

class LevelTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(LevelTitleTest, ShowsTheSavedLevelNumber) {
  store::Close();
  if (GetParam().savedLevel > 0) store::SetInt(PlayerPrefKeys::CurrentLevel, GetParam().savedLevel);
  World world(WorldOptions{"content"});
  const LevelTitle* title = BeginLevelOne(world);
  ASSERT_NE(title, nullptr);
  ASSERT_NE(title->titleTxt.Get(), nullptr);
  EXPECT_EQ(title->titleTxt->text, GetParam().shown);
  store::Close();
}

INSTANTIATE_TEST_SUITE_P(Table, LevelTitleTest,
                         ::testing::Values(TitleCase{"FreshSave", 0, "LEVEL 1"},
                                           TitleCase{"AfterTheOrderStartsOver", 13, "LEVEL 13"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelTitleAnnounce, FollowsTheLevelManagersAnnouncement) {
  store::Close();
  World world(WorldOptions{"content"});
  const LevelTitle* title = BeginLevelOne(world);
  ASSERT_NE(title, nullptr);
  ASSERT_TRUE(LevelManager::Instance);
  LevelManager::Instance->OnLevelStart.Raise(7);
  EXPECT_EQ(title->titleTxt->text, "LEVEL 7");
  store::Close();
}

TEST(LevelTitleAnnounce, TheTutorialKeepsItsNameWhateverLevelIsAnnounced) {
  store::Close();
  World world(WorldOptions{"content"});
  ASSERT_TRUE(world.LoadSceneNow(1));
  world.Frame(1.0 / 60.0);
  const LevelTitle* title = world.FindInScenes<LevelTitle>();
  ASSERT_TRUE(title && title->titleTxt);
  EXPECT_EQ(title->titleTxt->text, "TUTORIAL");
  if (LevelManager::Instance) LevelManager::Instance->OnLevelStart.Raise(1);
  EXPECT_EQ(title->titleTxt->text, "TUTORIAL");
  store::Close();
}

}  // namespace
}  // namespace sky::test
