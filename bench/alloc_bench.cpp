// Heap allocations per steady-state frame (the target is none).
#include <benchmark/benchmark.h>

#include <glm/vec3.hpp>

#include "bench_support.h"
#include "platform/events.h"
#include "platform/routine.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr double kFrame = 1.0 / 60.0;

Routine Loop(int* ticks) {
  for (;;) {
    co_await NextFrame{};
    co_await NextPhysicsStep{};
    co_await WaitSeconds{0.05};
    co_await WaitRealSeconds{0.03};
    ++*ticks;
  }
}

Routine Short(int* ticks) {
  co_await NextFrame{};
  ++*ticks;
}

// Raises an event every frame and keeps a repeating call going.
class Emitter : public Component {
 public:
  void OnBegin() override {
    Every(0.0, 0.1, [this] { ++calls; });
    // Captures too big for std::function's inline buffer.
    const glm::vec3 drift{0.1f, 0.2f, 0.3f};
    Every(0.05, 0.1,
          [this, drift, scale = 2.0] { GetTransform().Translate(drift * float(scale)); });
  }
  void OnFrame() override { onTick.Raise(++frames); }
  Event<int> onTick;
  int frames = 0;
  int calls = 0;
};

// Listens, runs a long routine, and starts a short one every frame.
class Worker : public Component {
 public:
  void OnBegin() override {
    if (emitter) emitter->onTick.Add(this, &Worker::Heard);
    Run(Loop(&ticks));
  }
  void OnFrame() override { Run(Short(&ticks)); }
  void OnPhysicsStep() override { GetTransform().Translate({0.01f, 0.0f, 0.0f}); }
  void OnLateFrame() override {
    if (Emitter* e = emitter.Get()) sum += e->frames;
  }
  void Heard(int v) { sum += v; }
  Ref<Emitter> emitter;
  int ticks = 0;
  long sum = 0;
};

// Components on every hook, routines on every kind of wait, short routines
// started each frame, an event raised each frame, repeating calls.
void BM_SteadyFrameAllocations(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  auto* emitter = world.CreateObject("Emitter")->Add<Emitter>();
  for (int i = 0; i < 200; ++i) {
    SceneObject* o = world.CreateObject("Worker");
    world.CreateObject("Part", o);
    o->Add<Worker>()->emitter = emitter;
  }
  world.Frames(120, kFrame);  // lists and pools reach their sizes
  const int64_t probe = bench::AllocationCount();
  int* canary = new int(0);  // kept from being elided by DoNotOptimize
  benchmark::DoNotOptimize(canary);
  delete canary;
  if (bench::AllocationCount() == probe) {
    state.SkipWithError("operator new is not counted");
    return;
  }
  const int64_t before = bench::AllocationCount();
  for (auto _ : state) world.Frame(kFrame);
  const int64_t allocations = bench::AllocationCount() - before;
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["routine_frames"] = static_cast<double>(routines::FramesInUse());
}
BENCHMARK(BM_SteadyFrameAllocations)->MinTime(0.2);

}  // namespace
}  // namespace sky
