// Frame overhead of idle components, OnFrame hooks and routines.
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace sky {
namespace {

// Times World::Frame on four worlds: an empty one, and ones holding 1,000 idle components, 1,000
// OnFrame hooks or 1,000 running routines. Each benchmark fills its own world and hands it to
// RunFrames, and the comparisons registered at the end set the rows against one another, so that
// the cost of each addition shows as a ratio.
constexpr int kCount = 1000;
constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmFrames = 30;

class IdleComponent : public Component {};

class FrameComponent : public Component {
 public:
  void OnFrame() override { ++ticks; }
  int ticks = 0;
};

// The loop has no end, so a frame pays for resuming a routine, not for starting or finishing one.
Routine Tick(int* ticks) {
  for (;;) {
    co_await NextFrame{};
    ++*ticks;
  }
}

// Runs the world's frames as the timed loop, after a few cold frames.
void RunFrames(benchmark::State& state, World& world) {
  world.Frames(kWarmFrames, kFrame);
  for (auto _ : state) world.Frame(kFrame);
}

template <class C>
void AddComponents(World& world) {
  for (int i = 0; i < kCount; ++i) world.CreateObject("Object")->Add<C>();
}

void BM_FrameEmptyWorld(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  RunFrames(state, world);
}
BENCHMARK(BM_FrameEmptyWorld)->MinTime(0.2);

void BM_FrameIdleComponents(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  AddComponents<IdleComponent>(world);
  RunFrames(state, world);
}
BENCHMARK(BM_FrameIdleComponents)->MinTime(0.2);

void BM_FrameOnFrameComponents(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  AddComponents<FrameComponent>(world);
  RunFrames(state, world);
}
BENCHMARK(BM_FrameOnFrameComponents)->MinTime(0.2);

// The same 1,000 idle components, each running one routine.
void BM_FrameRoutinesNextFrame(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  int ticks = 0;
  for (int i = 0; i < kCount; ++i)
    world.CreateObject("Object")->Add<IdleComponent>()->Run(Tick(&ticks));
  RunFrames(state, world);
  // One resume per routine already brings the shared counter to 1,000, and the 30 warm frames come
  // on top of the timed ones, so a smaller total means the timed frames were not running the
  // routines.
  if (ticks < kCount) state.SkipWithError("the routines did not run");
}
BENCHMARK(BM_FrameRoutinesNextFrame)->MinTime(0.2);

// The && chain goes on only because CompareTo returns true; a false would leave the later pairs
// unregistered.
[[maybe_unused]] const bool kRatios =
    bench::CompareTo("BM_FrameIdleComponents", "BM_FrameEmptyWorld") &&
    bench::CompareTo("BM_FrameOnFrameComponents", "BM_FrameEmptyWorld") &&
    bench::CompareTo("BM_FrameRoutinesNextFrame", "BM_FrameIdleComponents") &&
    bench::CompareTo("BM_FrameRoutinesNextFrame", "BM_FrameOnFrameComponents");

}  // namespace
}  // namespace sky
