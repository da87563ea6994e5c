// Whole rounds through the program: a careless tap into a hazard loses the
// round, a recorded run replays to the same round line, and the tutorial
// freezes three times for its guided taps.
#include <gtest/gtest.h>

#include <fstream>

#include "app/autoplay.h"
#include "bounce/player.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/world.h"
#include "support/run_binary.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

using test_support::FreshSaveDir;
using test_support::RunProgram;

// Writes the frames 60, 63, 66 and so on up to 897, one to a line, which makes 280 taps. The
// stream is a local, so it is flushed and closed on return, before the caller starts the program
// that reads the file.
std::string TapEveryFewFrames(const std::string& dir) {
  const std::string path = dir + "/taps.txt";
  std::ofstream out(path);
  for (int frame = 60; frame < 900; frame += 3) out << frame << "\n";
  return path;
}

TEST(RoundPlayTest, TappingLowRunsIntoAHazardAndLosesTheRound) {
  const std::string save = FreshSaveDir("hazard");
  const std::string taps = TapEveryFewFrames(save);
  const auto run = RunProgram(
      fmt::format("--headless --autoplay=controls --scene 2 --taps {} --rounds 1 --save-dir {}", taps, save));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find(R"("event":"round_end","scene":2)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(R"("won":false)"), std::string::npos) << run.out;
  // A second run of the program reads the key from the same save directory, so this also checks
  // that the first run wrote it to disk before it exited.
  EXPECT_EQ(RunProgram(fmt::format("prefs get ATTEMPT_NUMBER --save-dir {}", save)).out, "2\n");
}

TEST(RoundPlayTest, ARecordedRunReplaysToTheSameRoundLine) {
  const std::string first = FreshSaveDir("record");
  const auto recorded = RunProgram(fmt::format(
      "--headless --autoplay --scene 3 --rounds 1 --save-dir {0} --record {0}/run.txt", first));
  ASSERT_EQ(recorded.exitCode, 0) << recorded.err;
  ASSERT_NE(recorded.out.find("round_end"), std::string::npos);
  // The replay gets a save directory of its own, because the first run has already saved its
  // progress in the other one and the two must start alike.
  const std::string second = FreshSaveDir("replay");
  // The replay presses exactly what the bot pressed, controls included.
  const auto replayed = RunProgram(
      fmt::format("--headless --scene 3 --rounds 1 --save-dir {} --taps {}/run.txt", second, first));
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  // The whole standard output is compared, so anything that differs from run to run, such as a
  // path or a wall-clock time, would break this test if it were printed there.
  EXPECT_EQ(replayed.out, recorded.out);
}

TEST(RoundPlayTest, TutorialFreezesForThreeGuidedTaps) {
  // The store is closed on both sides of the inner block, and the block destroys the bot and the
  // world before the second close, so no saved state is held open across tests.
  store::Close();
  {
    World world;
    ASSERT_TRUE(world.LoadSceneNow(1));
    app::Autoplay bot(world, true);
    int freezes = 0;
    bool frozen = false;
    // 2400 frames of a sixtieth of a second, which is 40 seconds of play.
    for (int frame = 0; frame < 60 * 40; ++frame) {
      bot.BeforeFrame();
      world.Frame(1.0 / 60.0);
      const bool now = clock::Scale() == 0.0f;
      // Counts only the change from running to stopped, so a freeze that lasts many frames adds
      // one.
      if (now && !frozen) ++freezes;
      frozen = now;
    }
    EXPECT_EQ(freezes, 3);
    EXPECT_EQ(store::GetInt(PlayerPrefKeys::TapTutorial, 0), 1);
    const Player* player = world.FindInScenes<Player>(true);
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->tapTutorialCleared);
  }
  store::Close();
}

}  // namespace
}  // namespace sky::test
