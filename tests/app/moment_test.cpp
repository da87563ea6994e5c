// Moments of play for pictures: the names they are asked by, and each one
// coming on the frame the game's state says it has, with the bot playing.
#include "app/moment.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/autoplay.h"
#include "bounce/player.h"
#include "flight/final_trampoline.h"
#include "flow/round_manager.h"
#include "platform/store.h"
#include "util/player_pref_keys.h"

namespace sky::test {
namespace {

// Checks how a picture request is parsed and then that the watch fires on the right frame of real
// play. The play tests share one helper that starts a fresh world, lets the bot play and returns
// the frame on which the watch was due, leaving the world at that frame for the test to inspect.
TEST(MomentTest, ReadsANameAPieceAndAFrameCount) {
  struct Case {
    const char* text;
    app::Moment moment;
    const char* kind;
    int64_t after;
  };
  for (const Case& c :
       {Case{"dunk", app::Moment::Dunk, "", 0}, Case{"end+90", app::Moment::End, "", 90},
        Case{"hazard:Windmill+3", app::Moment::Hazard, "Windmill", 3}}) {
    app::ShotAt at;
    EXPECT_EQ(app::ParseShotAt(c.text, at), "") << c.text;
    EXPECT_EQ(at.moment, c.moment) << c.text;
    EXPECT_EQ(at.kind, c.kind) << c.text;
    EXPECT_EQ(at.after, c.after) << c.text;
  }
  // In turn: an unknown name, a missing, non-numeric or negative count, a kind on a moment that
  // takes none, an empty kind and an empty text.
  for (const char* bad : {"lunch", "dunk+", "dunk+x", "dunk+-2", "end:Windmill", "hazard:", ""}) {
    app::ShotAt at;
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(app::ParseShotAt(bad, at).rfind("--shot-at: expected", 0), 0u) << bad;
  }
}

class MomentPlayTest : public ::testing::Test {
 protected:
  void TearDown() override {
    world_.reset();
    store::Close();
  }

  // Plays the scene with the bot until the watch says the picture is due;
  // the frame it came on, or -1.
  int PlayUntil(int scene, const char* text, bool tutorialDone = true) {
    // The old world goes before the store is closed and filled again, so a test can play twice
    // from the same start; pointers into the earlier world die here.
    world_.reset();
    store::Close();
    world_ = std::make_unique<World>();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, tutorialDone ? 1 : 0);
    store::SetInt(PlayerPrefKeys::TapTutorial, tutorialDone ? 1 : 0);
    app::ShotAt at;
    EXPECT_EQ(app::ParseShotAt(text, at), "");
    EXPECT_TRUE(world_->LoadSceneNow(scene));
    app::Autoplay bot(*world_, tutorialDone);
    app::MomentWatch watch(at);
    for (int frame = 0; frame < 60 * 60; ++frame) {
      bot.BeforeFrame();
      world_->Frame(1.0 / 60.0);
      if (watch.Due(*world_)) return frame;
      // Once the round is over and 40 s have been played, other moments are given up before the 60
      // s cap; End is exempt, as it belongs to the finished round.
      if (RoundManager::Instance && RoundManager::Instance->roundEnded &&
          at.moment != app::Moment::End && frame > 60 * 40)
        break;
    }
    return -1;
  }

  std::unique_ptr<World> world_;
};

TEST_F(MomentPlayTest, TheDunkComesWhenTheFinalTrampolineStartsIt) {
  ASSERT_GE(PlayUntil(2, "dunk"), 0);
  EXPECT_TRUE(world_->FindInScenes<FinalTrampoline>()->triggeredDunk);
  EXPECT_FALSE(RoundManager::Instance->roundEnded);
}

// Relies on two plays of the scene running alike: a dunk on frame N must put `dunk+12` on exactly
// N + 12.
TEST_F(MomentPlayTest, FramesAfterTheMomentAreCounted) {
  const int dunk = PlayUntil(2, "dunk");
  ASSERT_GE(dunk, 0);
  EXPECT_EQ(PlayUntil(2, "dunk+12"), dunk + 12);
}

TEST_F(MomentPlayTest, TheTutorialMomentIsItsFrozenPrompt) {
  ASSERT_GE(PlayUntil(1, "tutorial", false), 0);
  EXPECT_TRUE(world_->FindInScenes<Player>()->timeFreezed);
}

// The request itself parses, since PlayUntil checks that, so -1 here means the play ran out
// without the moment coming.
TEST_F(MomentPlayTest, AHazardOfAKindTheLevelLacksNeverComes) {
  EXPECT_EQ(PlayUntil(2, "hazard:Windmill"), -1);
}

}  // namespace
}  // namespace sky::test
