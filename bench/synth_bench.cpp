// Sound synthesis: each clip made in one go, and the music made in the
// small steps a page's event loop takes between frames, against one go.
// The longest step is what a frame can wait for; the ratio is what the
// slicing costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "bench_support.h"
#include "engine/audio/synth_clips.h"

namespace {

using sky::synth::Recipe;
using sky::synth::Recipes;

// The page's step: the same as the clip cache's.
constexpr int64_t kStepFrames = 2048;

const Recipe& Music() {
  for (const Recipe& r : Recipes())
    if (r.name == "music") return r;
  return Recipes().back();
}

void BM_SynthClip(benchmark::State& state) {
  const Recipe& recipe = Recipes()[static_cast<size_t>(state.range(0))];
  state.SetLabel(recipe.name);
  for (auto _ : state) benchmark::DoNotOptimize(sky::synth::Render(recipe).samples.data());
}
BENCHMARK(BM_SynthClip)
    ->DenseRange(0, static_cast<int64_t>(Recipes().size()) - 1)
    ->Unit(benchmark::kMillisecond);

void BM_SynthMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sky::synth::Render(Music()).samples.data());
}
// Three runs each: the ratio takes the fastest of each, so a moment of load
// on a shared machine does not decide it.
BENCHMARK(BM_SynthMusic)->Unit(benchmark::kMillisecond)->Repetitions(3);

void BM_SynthMusicSliced(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double longest = 0.0;
  int64_t steps = 0;
  for (auto _ : state) {
    sky::synth::ClipRender render(Music());
    for (bool done = false; !done; ++steps) {
      const auto start = Clock::now();
      done = render.Step(kStepFrames);
      longest = std::max(longest,
                         std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(render.Take().samples.data());
  }
  state.counters["longest_step_us"] = longest;
  state.counters["steps"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SynthMusicSliced)->Unit(benchmark::kMillisecond)->Repetitions(3);

[[maybe_unused]] const bool kRatios =
    sky::bench::CompareTo("BM_SynthMusicSliced", "BM_SynthMusic", 1.1) &&
    sky::bench::Goal("BM_SynthMusicSliced", "longest_step_us",
                     "longest step of the music's sliced synthesis, us", 1000.0);

}  // namespace
