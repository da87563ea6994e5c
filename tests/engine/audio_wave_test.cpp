// Real samples through OpenAL Soft's wave-file backend, and running without a device.
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/audio/wav_file.h"
#include "feedback/sfx_manager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/temp_content.h"

namespace sky {
namespace {

namespace fs = std::filesystem;
constexpr const char* kChildOutput =
    "SKYHOOP_WAVE_OUTPUT";  // set in the child: the file, or "" for none
constexpr double kFrame = 1.0 / 60.0;

bool InChild() { return std::getenv(kChildOutput) != nullptr; }
std::string ChildOutput() { return std::getenv(kChildOutput); }

std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

// OpenAL Soft reads its driver list and settings once per process, so each
// test here runs again in a child process of its own (this binary, filtered
// to the one test) whose OpenAL Soft uses the wave backend, writing to a
// file (or, with writeFile false, refusing to open for want of one). The
// child's output is shown when it fails.
void RunInChild(bool writeFile) {
  const fs::path dir = fs::temp_directory_path() / fmt::format("skyhoop_wave_{}", getpid());
  fs::create_directories(dir);
  const std::string out = writeFile ? (dir / "out.wav").string() : "";
  const fs::path conf = dir / "alsoft.conf";
  std::ofstream(conf)
      << "[general]\nchannels=stereo\nsample-type=int16\nfrequency=44100\ndither=false\n"
      << "[wave]\n"
      << (writeFile ? "file=" + out + "\n" : "");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command =
      fmt::format("{}='{}' ALSOFT_DRIVERS=wave ALSOFT_CONF='{}' '{}' --gtest_filter='{}' 2>&1",
                  kChildOutput, out, conf.string(), self, CurrentTestName());
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  } else {
    ADD_FAILURE() << "cannot start " << command;
  }
  fs::remove_all(dir);
}

// A content folder with a steady 440 Hz tone as sounds/tone.wav.
struct ToneContent {
  test_support::FixtureContent content{"wave", R"({"objects": []})"};
  ToneContent() {
    const int rate = 44100, frames = rate * 3 / 10;
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
      const float fade = std::min({1.0f, i / 220.0f, (frames - i) / 220.0f});
      samples[static_cast<size_t>(i)] =
          static_cast<int16_t>(12000.0f * fade * std::sin(6.2831853f * 440.0f * i / rate));
    }
    fs::create_directories(content.dir + "/sounds");
    std::ofstream f(content.dir + "/sounds/tone.wav", std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(frames * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
  }
};

// What the device wrote while a world ran `setup` and then `seconds` of
// frames paced to the wall clock (the backend mixes in real time). With
// `ready`, the frames run on until it holds (however long a loaded machine
// takes, up to a deadline) and the `seconds` are counted from then.
PcmClip Record(const std::string& contentDir, const std::function<void(World&)>& setup,
               double seconds, const std::function<bool()>& ready = {}) {
  {
    World world(WorldOptions{contentDir});
    EXPECT_TRUE(AudioSystem::Get().HasDevice());  // opens it, even for a world that plays nothing
    setup(world);
    auto start = std::chrono::steady_clock::now();
    int frame = 0;
    auto step = [&] {
      world.Frame(kFrame);
      ++frame;
      std::this_thread::sleep_until(start + std::chrono::duration<double>(frame * kFrame));
    };
    if (ready) {
      constexpr double kDeadline = 120.0;
      while (!ready() && frame * kFrame < kDeadline) step();
      EXPECT_TRUE(ready()) << "not ready after " << kDeadline << " s of frames";
      start = std::chrono::steady_clock::now();
      frame = 0;
    }
    while (frame * kFrame < seconds) step();
  }  // closing the device finishes the file
  PcmClip pcm;
  std::string error;
  EXPECT_TRUE(wav::Read(ChildOutput(), pcm, error)) << error;
  return pcm;
}

int Peak(const PcmClip& pcm) {
  int peak = 0;
  for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  return peak;
}

// Sign changes per second of the left channel over the part that sounds.
double CrossingsPerSecond(const PcmClip& pcm) {
  const size_t ch = static_cast<size_t>(pcm.channels);
  const int threshold = Peak(pcm) / 4;
  size_t first = 0, last = 0;
  for (size_t i = 0; i < pcm.samples.size(); i += ch) {
    if (std::abs(pcm.samples[i]) < threshold) continue;
    if (!first) first = i;
    last = i;
  }
  int64_t crossings = 0;
  for (size_t i = first + ch; i <= last; i += ch)
    if ((pcm.samples[i] < 0) != (pcm.samples[i - ch] < 0)) ++crossings;
  const double seconds = static_cast<double>((last - first) / ch) / pcm.rate;
  return seconds > 0.0 ? crossings / seconds : 0.0;
}

SFXManager* Manager(World& world) {
  SceneObject* root = world.CreateObject("Sounds");
  SFXManager* m = root->Add<SFXManager>();
  m->Sources = {root->Add<Speaker>(), root->Add<Speaker>()};
  return m;
}

SFXManager::SFXClip Definition(const char* clip, float pitch, SoundGroup group = SoundGroup::SFX) {
  SFXManager::SFXClip d;
  d.clips = {clip};
  d.pitch = {pitch, pitch};
  d.audioMixer = group;
  return d;
}

class AudioWave : public ::testing::Test {
 protected:
  AudioWave() { store::Close(); }
  ~AudioWave() override {
    store::Close();
    audio::SetGlobalMute(false);
  }
};

TEST_F(AudioWave, APlayedDefinitionFillsTheFileWithItsSound) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  const PcmClip quiet = Record(
      tone.content.dir, [](World&) {}, 0.3);
  EXPECT_EQ(Peak(quiet), 0);
  const PcmClip played = Record(
      tone.content.dir,
      [](World& w) {
        SFXManager* m = Manager(w);
        w.Frame(kFrame);
        m->PlayClip(Definition("cash", 1.0f));
      },
      0.6);
  EXPECT_GT(Peak(played), 8000);
}

// The music loop is rendered off the main thread when the device opens;
// played at once, its voice keeps time from the play and sounds as soon as
// its samples are there. The recording waits for the worker, however slow
// the machine, and then listens for a second.
TEST_F(AudioWave, TheMusicPlayedAtOnceSoundsWhenItsSamplesAreReady) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  const ClipLibrary* clips = nullptr;
  int index = -1;
  bool readyAtPlay = false;
  auto ready = [&] { return !clips || index < 0 || clips->ReadySamples(index) != nullptr; };
  const PcmClip played = Record(
      tone.content.dir,
      [&](World& w) {
        clips = &AudioSystem::Get().Clips();
        index = clips->Find("music");
        ASSERT_GE(index, 0);
        Speaker* music = w.CreateObject("Music")->Add<Speaker>();
        music->clip = "music";
        music->loop = true;
        music->Play();
        readyAtPlay = ready();
        EXPECT_TRUE(music->IsPlaying());
      },
      1.0, ready);
  EXPECT_GT(Peak(played), 2000) << (readyAtPlay ? "ready at the play" : "played before ready");
}

TEST_F(AudioWave, PitchTwoDoublesTheFrequencyOfPitchOne) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  auto recordAt = [&](float pitch) {
    return Record(
        tone.content.dir,
        [pitch](World& w) {
          SFXManager* m = Manager(w);
          w.Frame(kFrame);
          m->PlayClip(Definition("tone", pitch));
        },
        0.45);
  };
  const double normal = CrossingsPerSecond(recordAt(1.0f));
  const double doubled = CrossingsPerSecond(recordAt(2.0f));
  EXPECT_NEAR(normal, 880.0, 30.0);
  EXPECT_NEAR(doubled / normal, 2.0, 0.08);
}

struct Silence {
  const char* label;
  std::function<void(SFXManager&)> mute;
};

TEST_F(AudioWave, EveryKindOfMuteIsSilence) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  const Silence cases[] = {
      {"sound effects switched off while playing", [](SFXManager& m) { m.SetMute(true); }},
      {"speaker muted", [](SFXManager& m) { m.Sources[0]->SetMute(true); }},
      {"sfx group muted", [](SFXManager&) { audio::SetGroupMuted(SoundGroup::SFX, true); }},
      {"master muted", [](SFXManager&) { audio::SetGroupMuted(SoundGroup::Master, true); }},
      {"master at zero", [](SFXManager&) { audio::SetGroupVolume(SoundGroup::Master, 0.0f); }},
      {"whole run muted", [](SFXManager&) { audio::SetGlobalMute(true); }},
  };
  for (const Silence& c : cases) {
    const PcmClip pcm = Record(
        tone.content.dir,
        [&c](World& w) {
          SFXManager* m = Manager(w);
          w.Frame(kFrame);
          m->PlayClip(Definition("tone", 1.0f));
          c.mute(*m);
        },
        0.4);
    EXPECT_EQ(Peak(pcm), 0) << c.label;
    audio::SetGlobalMute(false);
  }
}

TEST_F(AudioWave, WithoutADeviceTheGameRunsSilentWithOneInfoLine) {
  if (!InChild()) return RunInChild(false);
  ToneContent tone;
  log::Recorder logs;
  World world(WorldOptions{tone.content.dir});
  Speaker* s = world.CreateObject("Speaker")->Add<Speaker>();
  s->clip = "tone";
  EXPECT_FALSE(audio::HasDevice());
  for (int i = 0; i < 3; ++i) {
    s->Play();
    world.Frames(10);
    EXPECT_TRUE(s->IsPlaying());
    world.Frames(10);
    EXPECT_FALSE(s->IsPlaying());
  }
  EXPECT_EQ(logs.Count(LogLevel::Warning), 0);
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "No sound device: the game runs silent"));
}

// What the device's source of a speaker is doing, read back from the sound library.
struct SourceState {
  ALint state = 0, buffer = 0, looping = 0;
  float gain = -1.0f, pitch = -1.0f;
};

SourceState Read(uint32_t source) {
  SourceState s;
  alGetSourcei(source, AL_SOURCE_STATE, &s.state);
  alGetSourcei(source, AL_BUFFER, &s.buffer);
  alGetSourcei(source, AL_LOOPING, &s.looping);
  alGetSourcef(source, AL_GAIN, &s.gain);
  alGetSourcef(source, AL_PITCH, &s.pitch);
  return s;
}

Speaker* ToneSpeaker(World& world, float volume, float pitch, bool loop) {
  Speaker* s = world.CreateObject("Tone")->Add<Speaker>();
  s->clip = "tone";
  s->volume = volume;
  s->pitch = pitch;
  s->loop = loop;
  return s;
}

TEST_F(AudioWave, TwoSpeakersPlayingOneClipEachSoundWithTheirOwnSettings) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  World world(WorldOptions{tone.content.dir});
  AudioSystem& audio = AudioSystem::Get();
  ASSERT_TRUE(audio.HasDevice());
  Speaker* a = ToneSpeaker(world, 0.5f, 1.5f, true);
  Speaker* b = ToneSpeaker(world, 0.25f, 0.75f, false);
  world.Frame(kFrame);
  EXPECT_EQ(audio.SourceOf(*a), 0u);  // nothing sounds before a play
  a->Play();
  b->Play();
  world.Frame(kFrame);
  const uint32_t sa = audio.SourceOf(*a), sb = audio.SourceOf(*b);
  ASSERT_NE(sa, 0u);
  ASSERT_NE(sb, 0u);
  EXPECT_NE(sa, sb);
  const SourceState ra = Read(sa), rb = Read(sb);
  EXPECT_EQ(ra.state, AL_PLAYING);
  EXPECT_EQ(rb.state, AL_PLAYING);
  EXPECT_NE(ra.buffer, 0);
  EXPECT_EQ(ra.buffer, rb.buffer);  // the one clip's samples, bound once
  EXPECT_FLOAT_EQ(ra.gain, audio.OutputGain(*a));
  EXPECT_FLOAT_EQ(rb.gain, audio.OutputGain(*b));
  EXPECT_FLOAT_EQ(ra.pitch, 1.5f);
  EXPECT_FLOAT_EQ(rb.pitch, 0.75f);
  EXPECT_EQ(ra.looping, AL_TRUE);
  EXPECT_EQ(rb.looping, AL_FALSE);

  a->Pause();
  EXPECT_EQ(Read(sa).state, AL_PAUSED);
  a->Unpause();
  EXPECT_EQ(Read(sa).state, AL_PLAYING);
  a->Stop();
  EXPECT_EQ(audio.SourceOf(*a), 0u);
  EXPECT_EQ(Read(sa).state, AL_STOPPED);
  EXPECT_EQ(Read(sb).state, AL_PLAYING);
  // Played again, at a new volume, it sounds again with what it has now.
  a->SetVolume(0.125f);
  a->Play();
  const uint32_t again = audio.SourceOf(*a);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, sb);
  EXPECT_EQ(Read(again).state, AL_PLAYING);
  EXPECT_FLOAT_EQ(Read(again).gain, audio.OutputGain(*a));
  audio::SetGlobalMute(true);
  EXPECT_FLOAT_EQ(Read(again).gain, 0.0f);
  EXPECT_FLOAT_EQ(Read(sb).gain, 0.0f);
}

TEST_F(AudioWave, WhenEveryLaneOfAClipSoundsTheNewestPlayTakesTheOldestOne) {
  if (!InChild()) return RunInChild(true);
  ToneContent tone;
  World world(WorldOptions{tone.content.dir});
  AudioSystem& audio = AudioSystem::Get();
  std::vector<Speaker*> speakers;
  for (int i = 0; i < 40; ++i) speakers.push_back(ToneSpeaker(world, 1.0f, 1.0f, true));
  world.Frame(kFrame);
  const size_t lanes = audio.LanesPerClip();
  ASSERT_GE(lanes, 2u);
  ASSERT_LT(lanes, speakers.size());
  for (Speaker* s : speakers) s->Play();
  world.Frame(kFrame);
  const size_t unheard = speakers.size() - lanes;
  for (size_t i = 0; i < speakers.size(); ++i) {
    EXPECT_TRUE(speakers[i]->IsPlaying()) << i;  // the game's clock is the same either way
    EXPECT_EQ(audio.SourceOf(*speakers[i]) != 0, i >= unheard) << i;
  }
  // A lane freed by a stop goes to the next play, taking nothing from the others.
  const uint32_t freed = audio.SourceOf(*speakers.back());
  speakers.back()->Stop();
  speakers.front()->Play();
  EXPECT_EQ(audio.SourceOf(*speakers.front()), freed);
  EXPECT_NE(audio.SourceOf(*speakers[unheard]), 0u);
}

}  // namespace
}  // namespace sky
