// The recipes of the synthesised clips: the game's sound set by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/pcm_clip.h"
#include "engine/audio/synth.h"

namespace sky::synth {

struct Recipe {
  std::string name;
  float seconds = 1.0f;  // the clip's length
  float peak = 0.8f;     // loudest sample, 0..1: the clip's level in the set
  int channels = 1;
  bool loops = false;  // rendered so that its end runs into its start
  void (*render)(Mix& mix, int variant) = nullptr;
  int variant = 0;  // which of a family (the streak step of a slam)
};

// Number of slam clips, "slam_1" to "slam_N": one per streak step, each a
// step higher and brighter than the last.
inline constexpr int kSlamSteps = 8;

// Every synthesised clip: the effects, then the loops (wind, music).
const std::vector<Recipe>& Recipes();
std::vector<Recipe> EffectRecipes();
std::vector<Recipe> LoopRecipes();

// A recipe's clip made in steps of bounded work: its sounds one after
// another, then the conversion to samples. The samples are the same to the
// bit however the work is cut.
class ClipRender {
 public:
  explicit ClipRender(const Recipe& recipe);
  // Does up to `frames` frames of work; true once the samples are ready.
  bool Step(int64_t frames);
  // The samples, once Step has returned true.
  PcmClip Take() { return std::move(pcm_); }

 private:
  const Recipe& recipe_;
  Mix mix_;
  PcmClip pcm_;
};

// The clip in one go.
PcmClip Render(const Recipe& recipe);

// How many samples the recipe's clip has (frames times channels).
size_t SampleCount(const Recipe& recipe);
// A checksum of the samples (32-bit FNV-1a over them), which tells a kept
// copy that was damaged from a good one.
uint32_t Checksum(const PcmClip& pcm);

}  // namespace sky::synth
