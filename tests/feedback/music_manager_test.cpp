// MusicManager: the saved switch, its button and pausing and resuming.
#include "feedback/music_manager.h"

#include <gtest/gtest.h>

#include "util/player_pref_keys.h"
#include "platform/store.h"
#include "platform/world.h"

namespace sky {
namespace {

using K = PlayerPrefKeys;
constexpr double kFrame = 1.0 / 60.0;

// The store is closed before and after each test so that a switch saved by one cannot reach the
// next. A test that wants a saved value must write it before calling Start().
class MusicTest : public ::testing::Test {
 protected:
  MusicTest() { store::Close(); }
  ~MusicTest() override { store::Close(); }

  // The music manager, started, on a looping speaker.
  MusicManager& Start() {
    SceneObject* root = world.CreateObject("Music");
    music = root->Add<Speaker>();
    music->clip = "wind";
    music->loop = true;
    music->group = SoundGroup::Music;
    button = world.CreateObject("MusicButton", root)->Add<UIImage>();
    MusicManager* m = root->Add<MusicManager>();
    m->musicAudioSource = music;
    m->musicIMG = button;
    m->muteIMG = "music_playing";
    m->unmuteIMG = "music_stopped";
    // This frame starts the manager, so its speaker, image and sprite names have to be assigned
    // before it.
    world.Frame(kFrame);
    return *m;
  }

  // The world owns the speaker and the image; the two pointers below stay null until Start() has
  // run.
  World world;
  Speaker* music = nullptr;
  UIImage* button = nullptr;
};

TEST_F(MusicTest, AFreshInstallPlaysAndWritesNothingUntilToggled) {
  MusicManager& m = Start();
  EXPECT_TRUE(m.isOn);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_EQ(button->sprite, "music_playing");
  EXPECT_FALSE(store::HasKey(K::MusicState));
}

TEST_F(MusicTest, OffPausesWhereItIsAndOnResumesFromThere) {
  MusicManager& m = Start();
  // Half a second at 60 frames a second, which leaves slack above the 0.3 expected of the position
  // below.
  world.Frames(30);
  m.ToggleMusic();
  EXPECT_FALSE(m.isOn);
  EXPECT_TRUE(music->IsPaused());
  EXPECT_EQ(button->sprite, "music_stopped");
  EXPECT_EQ(store::GetInt(K::MusicState, -1), 0);
  const float pausedAt = music->Position();
  EXPECT_GT(pausedAt, 0.3f);
  // Two seconds pass while paused. The position is read right after the second toggle, with no
  // frame between, so it must equal pausedAt exactly.
  world.Frames(120);
  m.ToggleMusic();
  EXPECT_TRUE(m.isOn);
  EXPECT_FALSE(music->IsPaused());
  EXPECT_FLOAT_EQ(music->Position(), pausedAt);
  EXPECT_EQ(button->sprite, "music_playing");
  EXPECT_EQ(store::GetInt(K::MusicState, -1), 1);
}

TEST_F(MusicTest, SavedOffStaysSilentAndTheFirstToggleStartsFromTheBeginning) {
  store::SetInt(K::MusicState, 0);
  MusicManager& m = Start();
  EXPECT_FALSE(m.isOn);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_EQ(button->sprite, "music_stopped");
  m.ToggleMusic();
  EXPECT_TRUE(music->IsPlaying());
  // This speaker was never started, so there is no paused position to resume from.
  EXPECT_FLOAT_EQ(music->Position(), 0.0f);
  EXPECT_EQ(store::GetInt(K::MusicState, -1), 1);
}

TEST_F(MusicTest, AnyStoredValueOtherThanOneMeansOff) {
  // Only a stored 1 turns the music on; 7 is treated like 0.
  store::SetInt(K::MusicState, 7);
  EXPECT_FALSE(Start().isOn);
  EXPECT_FALSE(music->IsPlaying());
}

}  // namespace
}  // namespace sky
