// Clips: the synthesised set and WAV files, good and bad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/clip_library.h"
#include "engine/audio/synth_clips.h"
#include "engine/audio/wav_file.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/world.h"
#include "util/temp_content.h"

namespace sky {
namespace {

// Measures rendered sounds and checks how WAV files are decoded and chosen. The SynthesisedClip
// tests run once per recipe, render it afresh and look at the samples: level, seam, slicing and
// checksum. The WAV tests build files in memory with WavBytes and hand them to wav::Decode; the
// ClipLibrary tests write such bytes into a content folder and see whether file or recipe supplies
// each clip. Samples are interleaved throughout, so neighbours within a channel lie a channel
// count apart. Rms covers from up to but not including to, and gives 0 for an empty range.
double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

// Share of sign changes per sample of one channel: a rough brightness.
double CrossingRate(const PcmClip& pcm) {
  int64_t crossings = 0;
  const size_t step = static_cast<size_t>(pcm.channels);
  // Looks at the first channel only and starts at the second frame, so that i - step stays in
  // range. Zero counts as positive: 5, 0, -3 is one crossing, not two.
  for (size_t i = step; i < pcm.samples.size(); i += step)
    if ((pcm.samples[i] < 0) != (pcm.samples[i - step] < 0)) ++crossings;
  // Dividing by the frames makes clips of different lengths comparable; the clip needs at least
  // one frame.
  return static_cast<double>(crossings) / static_cast<double>(pcm.Frames());
}

class SynthesisedClip : public ::testing::TestWithParam<synth::Recipe> {};

TEST_P(SynthesisedClip, IsAudibleForItsLengthAndBelowFullScale) {
  const synth::Recipe& recipe = GetParam();
  const PcmClip pcm = synth::Render(recipe);
  EXPECT_EQ(pcm.channels, recipe.channels);
  // Allows one frame of rounding, since a length in seconds need not be a whole number of frames.
  EXPECT_NEAR(pcm.Seconds(), recipe.seconds, 1.0 / pcm.rate);
  int peak = 0;
  for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // For a recipe peak of 0.5 this accepts loudest samples from 16056 to 16711.
  EXPECT_NEAR(peak / 32767.0, recipe.peak, 0.01);
  // Its first tenth carries real sound, not a few stray samples.
  EXPECT_GT(Rms(pcm.samples, 0, pcm.samples.size() / 10), 500.0);
}

TEST_P(SynthesisedClip, EndsQuietlyOrLoopsWithoutASeam) {
  const synth::Recipe& recipe = GetParam();
  const PcmClip pcm = synth::Render(recipe);
  const auto& s = pcm.samples;
  const size_t ch = static_cast<size_t>(pcm.channels);
  // s.size() - ch is where the last frame begins. The limit of 200 is about 0.6% of full scale.
  if (!recipe.loops) {
    // The last sample fades to nothing: no click when a one-shot ends.
    EXPECT_LT(std::abs(static_cast<int>(s[s.size() - ch])), 200);
    return;
  }
  // Across the seam the wave moves no more than it does inside the clip.
  int largestStep = 0;
  for (size_t i = ch; i < s.size(); ++i)
    largestStep = std::max(largestStep, std::abs(s[i] - s[i - ch]));
  // Compares the first frame with the last, channel by channel: with 10 stereo samples, channel 1
  // sets s[1] against s[9]. The limit is the largest step found inside the same clip, so a rough
  // sound may jump more at its seam than a smooth one.
  for (size_t c = 0; c < ch; ++c)
    EXPECT_LE(std::abs(s[c] - s[s.size() - ch + c]), largestStep) << "channel " << c;
}

TEST_P(SynthesisedClip, MadeInSlicesOfAnySizeIsTheSameToTheBit) {
  const synth::Recipe& recipe = GetParam();
  const PcmClip whole = synth::Render(recipe);
  // Odd sizes, so that slices end inside sounds, across the seams between
  // them and inside the conversion's passes.
  for (int64_t frames : {1, 37, 4099}) {
    synth::ClipRender render(recipe);
    // Starts at 1 to count the call that returns true, which the loop body never sees. More than
    // one step proves that the clip really was cut, even at 4099 frames.
    int64_t steps = 1;
    while (!render.Step(frames)) ++steps;
    // Taken only after Step has returned true, when the render is complete.
    const PcmClip sliced = render.Take();
    EXPECT_GT(steps, 1) << frames;
    EXPECT_EQ(sliced.channels, whole.channels) << frames;
    EXPECT_TRUE(sliced.samples == whole.samples) << "slices of " << frames << " frames";
  }
}

// A page keeps the clips between visits and takes one back only when its
// size is the recipe's and its checksum the one kept with it.
TEST_P(SynthesisedClip, AKeptCopyIsToldFromADamagedOne) {
  const synth::Recipe& recipe = GetParam();
  const PcmClip pcm = synth::Render(recipe);
  EXPECT_EQ(synth::SampleCount(recipe), pcm.samples.size());
  const uint32_t kept = synth::Checksum(pcm);
  for (size_t at : {size_t{0}, pcm.samples.size() / 2, pcm.samples.size() - 1}) {
    // One bit in each byte of the sample, so a checksum that ignored the low or the high byte
    // would be caught: 5 becomes 4 with the first and 261 with the second.
    for (int16_t flip : {int16_t{1}, int16_t{0x100}}) {
      // A fresh copy each time, so that exactly one bit differs from the kept clip.
      PcmClip damaged = pcm;
      damaged.samples[at] = static_cast<int16_t>(damaged.samples[at] ^ flip);
      EXPECT_NE(synth::Checksum(damaged), kept) << "sample " << at << " flipped by " << flip;
    }
  }
}

// The recipe's name becomes part of the test's name, so recipe names must be unique and made of
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(EveryRecipe, SynthesisedClip, ::testing::ValuesIn(synth::Recipes()),
                         [](const auto& info) { return info.param.name; });

TEST(SynthesisedSlams, EachStepOfTheStreakSoundsBrighterThanTheLast) {
  double previous = 0.0;
  for (int step = 1; step <= synth::kSlamSteps; ++step) {
    // Ties the recipes to this naming: each step from 1 to kSlamSteps needs a recipe called slam_
    // and its number, or the test stops at the assertion before the iterator is used.
    const std::string name = "slam_" + std::to_string(step);
    const auto& recipes = synth::Recipes();
    auto it =
        std::find_if(recipes.begin(), recipes.end(), [&](const auto& r) { return r.name == name; });
    ASSERT_NE(it, recipes.end()) << name;
    const double rate = CrossingRate(synth::Render(*it));
    EXPECT_GT(rate, previous) << name;
    previous = rate;
  }
}

// ------------------------------------------------------------ WAV files

std::vector<uint8_t> WavBytes(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                              const std::vector<int16_t>& samples) {
  // The bits argument goes into the header only; samples are written 16 bits wide whatever it
  // says. That is enough for the 8-bit and float cases, which must be refused for what the header
  // declares.
  std::vector<uint8_t> b;
  // WAV numbers are little-endian, low byte first: 22050, or 0x5622, is written as 22 56.
  auto u16 = [&](uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  // Copies exactly four characters and no terminating zero, which is why "fmt " carries a space.
  auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  // Bytes per frame: 4 for 16-bit stereo, which at 22050 frames a second makes the byte rate below
  // 88200.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  tag("RIFF");
  // The RIFF size leaves out its own 8-byte header. The 36 is 4 for "WAVE", 24 for the format
  // chunk with its header and 8 for the data chunk's header.
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(format);
  u16(channels);
  u32(rate);
  u32(rate * align);
  u16(align);
  u16(bits);
  tag("data");
  u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return b;
}

std::vector<int16_t> Ramp(size_t n) {
  std::vector<int16_t> s(n);
  // Values fit 16 bits for up to 328 entries, the last being 32700. The longer ramp for horn.wav
  // goes past that, but only its length is checked.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(i * 100);
  return s;
}

TEST(WavDecode, ReadsMonoAndStereoSixteenBitPcm) {
  for (uint16_t channels : {1, 2}) {
    PcmClip pcm;
    std::string error;
    ASSERT_TRUE(wav::Decode(WavBytes(1, channels, 22050, 16, Ramp(200)), pcm, error)) << error;
    EXPECT_EQ(pcm.channels, channels);
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_EQ(pcm.samples, Ramp(200));
    // The same 200 samples are 200 frames in mono but 100 in stereo, so the stereo clip lasts half
    // as long.
    EXPECT_FLOAT_EQ(pcm.Seconds(), 200.0f / channels / 22050.0f);
  }
}

struct BadWav {
  const char* label;
  std::vector<uint8_t> bytes;
  const char* error;
};

TEST(WavDecode, SaysWhatABadFileHoldsInsteadOfWhatWasExpected) {
  std::vector<uint8_t> truncated = WavBytes(1, 1, 44100, 16, Ramp(100));
  // The file has 44 header bytes and 200 of samples. Cutting 50 leaves 150 bytes of samples, while
  // the data chunk's header still announces 200.
  truncated.resize(truncated.size() > 50 ? truncated.size() - 50 : 0);
  const BadWav cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "expected a RIFF/WAVE file"},
      {"float", WavBytes(3, 1, 44100, 32, Ramp(100)),
       "expected 16-bit PCM samples, got floating-point samples"},
      {"8-bit", WavBytes(1, 1, 44100, 8, Ramp(100)), "expected 16-bit PCM samples, got 8-bit"},
      {"six channels", WavBytes(1, 6, 44100, 16, Ramp(120)), "expected 1 or 2 channels, got 6"},
      {"no samples", WavBytes(1, 1, 44100, 16, {}), "expected samples, got an empty data chunk"},
      {"truncated", truncated, "the \"data\" chunk runs past the end of the file"},
  };
  for (const BadWav& c : cases) {
    PcmClip pcm;
    std::string error;
    EXPECT_FALSE(wav::Decode(c.bytes, pcm, error)) << c.label;
    EXPECT_EQ(error, c.error) << c.label;
  }
}

// A content folder whose sounds/ holds these files.
struct SoundContent {
  test_support::FixtureContent content{"audio_clips", R"({"objects": []})"};
  // The content member is set up before this body runs, so its folder is there to take sounds/.
  // Each stream is a temporary that closes with its statement, leaving the files complete for the
  // test.
  explicit SoundContent(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::filesystem::create_directories(content.dir + "/sounds");
    for (const auto& [name, bytes] : files)
      std::ofstream(content.dir + "/sounds/" + name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
  }
};

TEST(ClipLibrary, AGoodFileReplacesTheSynthesisedClipOfItsNameAndAddsNewNames) {
  SoundContent sounds({{"bounce.wav", WavBytes(1, 1, 1000, 16, Ramp(250))},
                       {"horn.wav", WavBytes(1, 2, 1000, 16, Ramp(1000))}});
  log::Recorder logs;
  ClipLibrary clips(sounds.content.dir);
  EXPECT_EQ(logs.Count(LogLevel::Error), 0);
  ASSERT_GE(clips.Find("bounce"), 0);
  // 250 mono samples at 1000 a second last 0.25 s; the 1000 stereo samples of the horn are 500
  // frames, so 0.5 s.
  EXPECT_FLOAT_EQ(clips.At(clips.Find("bounce")).seconds, 0.25f);
  EXPECT_EQ(clips.Samples(clips.Find("bounce")).samples, Ramp(250));
  ASSERT_GE(clips.Find("horn"), 0);
  EXPECT_FLOAT_EQ(clips.At(clips.Find("horn")).seconds, 0.5f);
  // The audio functions take no library as an argument, so a World on the same folder is started
  // before they are asked.
  World world(WorldOptions{sounds.content.dir});
  const auto names = audio::ClipNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_NE(std::find(names.begin(), names.end(), "horn"), names.end());
  EXPECT_TRUE(audio::HasClip("horn"));
  EXPECT_FALSE(audio::HasClip("hron"));
}

TEST(ClipLibrary, ABadFileIsAnErrorNamingItAndTheSynthesisedClipPlaysInstead) {
  SoundContent sounds(
      {{"cash.wav", WavBytes(1, 1, 44100, 8, Ramp(100))}, {"broken.wav", {'R', 'I', 'F', 'F'}}});
  log::Recorder logs;
  ClipLibrary clips(sounds.content.dir);
  const std::string dir = sounds.content.dir + "/sounds/";
  EXPECT_TRUE(
      logs.Contains(LogLevel::Error, dir + "cash.wav: expected 16-bit PCM samples, got 8-bit; "
                                           "the synthesised clip of that name plays instead"));
  EXPECT_TRUE(logs.Contains(LogLevel::Error, dir + "broken.wav: expected a RIFF/WAVE file"));
  const int cash = clips.Find("cash");
  ASSERT_GE(cash, 0);
  // A recipe index of 0 or more marks the clip as synthesised: the refused file has not taken its
  // place.
  EXPECT_GE(clips.At(cash).recipe, 0);
  EXPECT_FALSE(clips.Samples(cash).samples.empty());
  // No recipe goes by this name, so with its file refused there is nothing to fall back on and the
  // name stays unknown.
  EXPECT_EQ(clips.Find("broken"), -1);
  // In name order, although cash.wav was written first, and without the remark about the
  // synthesised clip that the log adds.
  const std::vector<std::string> problems = {
      dir + "broken.wav: expected a RIFF/WAVE file",
      dir + "cash.wav: expected 16-bit PCM samples, got 8-bit"};
  EXPECT_EQ(ClipLibrary::CheckFiles(sounds.content.dir), problems);
}

}  // namespace
}  // namespace sky
