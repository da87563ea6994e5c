// Speakers as state on the world's clock, the mixer's gains and refused requests.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_system.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks that a speaker's playing state and position follow from frames of the world's clock, with
// no samples inspected. Most tests build a speaker through the fixture, call Play, step the world
// by a span of seconds and then read IsPlaying, IsPaused or Position. The last test instead sets
// the mixer's global volumes and mutes and reads back the gain computed for one speaker.
constexpr double kFrame = 1.0 / 60.0;

class SpeakerTest : public ::testing::Test {
 protected:
  // The focus pause belongs to the run: never leave it set for the next test.
  ~SpeakerTest() override { audio::ResumeAfterFocusLoss(); }
  // Writes the fields directly, before any Play, so the setters that act on a sounding speaker,
  // such as SetClip and SetLoop, stay out of the setup. The pointer belongs to an object in the
  // fixture's world.
  Speaker* Make(const std::string& clip, float pitch = 1.0f, bool loop = false) {
    Speaker* s = world.CreateObject("Speaker")->Add<Speaker>();
    s->clip = clip;
    s->pitch = pitch;
    s->loop = loop;
    return s;
  }
  // Frames that cover this much unscaled time.
  void Seconds(double s) { world.Frames(static_cast<int>(s / kFrame + 0.5)); }

  World world;
};

struct PitchCase {
  float pitch;
  double playedFor;  // clip seconds / pitch
};

TEST_F(SpeakerTest, PlaysForTheClipsLengthDividedByItsPitch) {
  const float length = audio::ClipSeconds("bounce");
  ASSERT_GT(length, 0.1f);
  for (PitchCase c :
       {PitchCase{1.0f, length}, PitchCase{2.0f, length / 2.0}, PitchCase{0.5f, length * 2.0}}) {
    Speaker* s = Make("bounce", c.pitch);
    s->Play();
    EXPECT_TRUE(s->IsPlaying()) << c.pitch;
    // Stops about three frames short of the expected end; the 0.1 s below is six frames and lands
    // about three past it. The margin absorbs the rounding to whole frames in Seconds.
    Seconds(c.playedFor - 0.05);
    EXPECT_TRUE(s->IsPlaying()) << c.pitch;
    Seconds(0.1);
    EXPECT_FALSE(s->IsPlaying()) << c.pitch;
  }
}

TEST_F(SpeakerTest, StopEndsAtOnceAndPlayStartsAgainFromTheBeginning) {
  Speaker* s = Make("win");
  s->Play();
  Seconds(0.5);
  EXPECT_NEAR(s->Position(), 0.5, kFrame * 1.5);
  // Play on a speaker that is already playing restarts it, and the position reads 0 before another
  // frame runs.
  s->Play();
  EXPECT_FLOAT_EQ(s->Position(), 0.0f);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  Seconds(0.2);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SpeakerTest, PauseHoldsThePositionAndStillCountsAsPlaying) {
  Speaker* s = Make("win");
  s->Play();
  Seconds(0.5);
  s->Pause();
  const float held = s->Position();
  Seconds(5.0);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_TRUE(s->IsPaused());
  EXPECT_FLOAT_EQ(s->Position(), held);
  s->Unpause();
  Seconds(0.25);
  EXPECT_FALSE(s->IsPaused());
  EXPECT_NEAR(s->Position(), held + 0.25, kFrame * 1.5);
}

TEST_F(SpeakerTest, ALoopWrapsAroundUntilStopped) {
  Speaker* s = Make("click", 1.0f, true);
  const float length = audio::ClipSeconds("click");
  s->Play();
  // Ten and a half lengths would long have ended a single play, so still playing with a position
  // below one length shows the wrap.
  Seconds(length * 10.5);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_LT(s->Position(), length);
  s->SetLoop(false);
  // Once looping is off, at most one length remains from wherever the position stood, so this wait
  // is enough.
  Seconds(length + 0.05);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SpeakerTest, TheClockIsUnscaledSoAFrozenGameStillHearsItsSounds) {
  Speaker* s = Make("bounce");
  clock::SetScale(0.0f);
  s->Play();
  Seconds(audio::ClipSeconds("bounce") + 0.05);
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SpeakerTest, FocusLossFreezesEverySoundWhereItIs) {
  Speaker* s = Make("win");
  s->Play();
  Seconds(0.5);
  audio::PauseForFocusLoss();
  const float held = s->Position();
  Seconds(5.0);
  EXPECT_TRUE(s->IsPlaying());
  EXPECT_FLOAT_EQ(s->Position(), held);
  // A sound started during the focus pause counts as playing but uses up none of its length: it
  // still needs the full clip time after the resume.
  Speaker* late = Make("bounce");
  late->Play();
  Seconds(1.0);
  EXPECT_TRUE(late->IsPlaying());
  audio::ResumeAfterFocusLoss();
  EXPECT_FALSE(audio::IsPausedForFocusLoss());
  Seconds(audio::ClipSeconds("bounce") + 0.05);
  EXPECT_FALSE(late->IsPlaying());
  EXPECT_TRUE(s->IsPlaying());
}

TEST_F(SpeakerTest, ChangingTheClipStopsTheSound) {
  Speaker* s = Make("win");
  s->Play();
  // Setting the name it already has leaves the sound running; only a different clip stops it.
  s->SetClip("win");
  EXPECT_TRUE(s->IsPlaying());
  s->SetClip("bounce");
  EXPECT_FALSE(s->IsPlaying());
}

TEST_F(SpeakerTest, DisablingStopsAndADisabledSpeakerRefusesToPlay) {
  Speaker* s = Make("win");
  s->Play();
  s->Object().SetActive(false);
  EXPECT_FALSE(s->IsPlaying());
  log::Recorder logs;
  s->Play();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_TRUE(
      logs.Contains(LogLevel::Warning, "Speaker on \"Speaker\" is disabled: \"win\" not played"));
}

TEST_F(SpeakerTest, AnUnknownClipIsAnErrorAndAnEmptyOneIsNothing) {
  log::Recorder logs;
  // The misspelling is deliberate and must match no clip.
  Speaker* typo = Make("bonuce");
  typo->Play();
  EXPECT_FALSE(typo->IsPlaying());
  EXPECT_TRUE(
      logs.Contains(LogLevel::Error, "Speaker on \"Speaker\": no sound clip named \"bonuce\""));
  // Drops the error logged above, so the final check sees only what the empty clip logs.
  logs.Clear();
  Speaker* empty = Make("");
  empty->Play();
  EXPECT_FALSE(empty->IsPlaying());
  EXPECT_TRUE(logs.Lines().empty());
}

TEST_F(SpeakerTest, ADestroyedSpeakerFreesItsVoiceForTheNext) {
  Speaker* s = Make("win");
  s->Play();
  world.Destroy(&s->Object());
  world.Frame(kFrame);
  Speaker* next = Make("bounce");
  next->Play();
  EXPECT_TRUE(next->IsPlaying());
}

struct GainCase {
  const char* label;
  SoundGroup group;
  float master, sfx, music;
  bool muteMaster, muteSfx, muteSpeaker, muteAll;
  float expected;  // what the device is told for a speaker at volume 0.5
};

TEST(AudioMixer, SpeakerVolumeGroupsAndMutesMultiply) {
  const GainCase cases[] = {
      {"sfx under master", SoundGroup::SFX, 0.5f, 0.5f, 1.0f, false, false, false, false, 0.125f},
      {"music ignores sfx", SoundGroup::Music, 0.5f, 0.0f, 0.8f, false, false, false, false, 0.2f},
      {"master alone", SoundGroup::Master, 0.5f, 0.1f, 0.1f, false, false, false, false, 0.25f},
      {"no group", SoundGroup::None, 0.1f, 0.1f, 0.1f, true, true, false, false, 0.5f},
      {"master muted", SoundGroup::SFX, 1.0f, 1.0f, 1.0f, true, false, false, false, 0.0f},
      {"sfx muted", SoundGroup::SFX, 1.0f, 1.0f, 1.0f, false, true, false, false, 0.0f},
      {"speaker muted", SoundGroup::None, 1.0f, 1.0f, 1.0f, false, false, true, false, 0.0f},
      {"everything muted", SoundGroup::None, 1.0f, 1.0f, 1.0f, false, false, false, true, 0.0f},
  };
  for (const GainCase& c : cases) {
    World world;
    audio::SetGroupVolume(SoundGroup::Master, c.master);
    audio::SetGroupVolume(SoundGroup::SFX, c.sfx);
    audio::SetGroupVolume(SoundGroup::Music, c.music);
    audio::SetGroupMuted(SoundGroup::Master, c.muteMaster);
    audio::SetGroupMuted(SoundGroup::SFX, c.muteSfx);
    audio::SetGlobalMute(c.muteAll);
    Speaker* s = world.CreateObject("Speaker")->Add<Speaker>();
    s->SetVolume(0.5f);
    s->SetGroup(c.group);
    s->SetMute(c.muteSpeaker);
    // The gain is read with no clip, Play or frame, so it depends on the settings alone.
    EXPECT_FLOAT_EQ(AudioSystem::Get().OutputGain(*s), c.expected) << c.label;
    // The last row turns the global mute on; clearing it here keeps it from reaching later tests,
    // as this test has no fixture to do so.
    audio::SetGlobalMute(false);
  }
}

}  // namespace
}  // namespace sky
