// The bot presses the round controls through the press path, 0.5 s after
// they finished showing, and the round line comes out when a round is left.
#include "app/autoplay.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/round_report.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "platform/ui_elements.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

// Drives a real scene frame by frame with the bot acting just before each world step, in the order
// both tests need for its presses to reach that frame. One test times the start press against the
// moment the start screen reports itself shown; the other ends a round by hand and reads back the
// line the report wrote. Both mark the tutorial finished before the world is created.
TEST(AutoplayTest, PressesStartAfterItHasShown) {
  store::Close();
  store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
  World world;
  app::Autoplay bot(world);
  world.GetInput().SetRecording(true);
  ASSERT_TRUE(world.LoadSceneNow(2));
  double shownAt = -1.0;
  for (int frame = 0; frame < 240 && !RoundManager::Instance->GetSummary().started; ++frame) {
    const UIElementGroup* start = RoundManager::Instance->roundStartScreen_UIEG.Get();
    if (shownAt < 0.0 && start && start->IsShown()) shownAt = world.GetClock().realNow;
    bot.BeforeFrame();
    world.Frame(1.0 / 60.0);
  }
  ASSERT_TRUE(RoundManager::Instance->GetSummary().started);
  ASSERT_GE(shownAt, 0.0);
  // Pressed on the frame after the half second had passed.
  EXPECT_NEAR(world.GetClock().realNow - shownAt, app::Autoplay::kPressDelay, 2.0 / 60.0);
  EXPECT_TRUE(world.GetInput().History().size() == 1);
  store::Close();
}

// Ends the first round as lost and expects the report, given a limit of 1, to ask the world to
// quit. The 600-frame cap turns a quit that never comes into a failure instead of an endless loop.
TEST(AutoplayTest, RoundLineAndRoundLimit) {
  store::Close();
  store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
  std::FILE* out = std::tmpfile();
  {
    // The inner scope destroys the report, the bot and the world before the file they wrote to is
    // read and closed.
    World world;
    app::Autoplay bot(world);
    app::RoundReport report(world, 1, out);
    ASSERT_TRUE(world.LoadSceneNow(2));
    for (int frame = 0; frame < 600 && !world.QuitRequested(); ++frame) {
      if (frame == 120) RoundManager::Instance->EndRound(false);
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
    }
    EXPECT_TRUE(world.QuitRequested());
  }
  std::rewind(out);
  char line[512] = {};
  ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
  std::fclose(out);
  EXPECT_STREQ(line, "{\"event\":\"round_end\",\"scene\":2,\"level\":1,\"won\":false,\"attempt\":1,\"distance_m\":6,\"best_m\":6,\"new_best\":true,\"cash\":5,\"multiplier_max\":1,\"game_seconds\":1.2}\n");
  // The line reports attempt 1, the round just played, while the store already holds 2.
  EXPECT_EQ(store::GetInt(PlayerPrefKeys::AttemptNumber, 0), 2);
  store::Close();
}

}  // namespace
}  // namespace sky::test
