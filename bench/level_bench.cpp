// A shipped level played headless by the bot, one physics step a frame,
// against a bare physics world stepping the same colliders; and the heap
// allocations of a steady frame of that level.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/autoplay.h"
#include "bench_support.h"
#include "engine/physics/bare_physics_world.h"
#include "flow/round_manager.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"
#include "util/player_pref_keys.h"

namespace sky {
namespace {

constexpr int kLevelScene = 2;
constexpr int kWarmFrames = 120;

struct PlayedLevel {
  PlayedLevel() {
    log::SetQuiet(true);
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    world.LoadSceneNow(kLevelScene);
    // Let the start screen show, start the round, bounce for a while.
    for (int i = 0; i < kWarmFrames; ++i) Frame();
    if (RoundManager* round = RoundManager::Instance.Get()) round->StartRound();
    for (int i = 0; i < kWarmFrames; ++i) Frame();
  }
  // With the bot, or the game alone (the bot is a tool, not the game).
  void Frame(bool withBot = true) {
    if (withBot) bot.BeforeFrame();
    world.Frame(kPhysicsStep);
  }
  bool StillPlaying() const {
    const RoundManager* round = RoundManager::Instance.Get();
    return round && !round->RoundEnded();
  }
  World world;
  app::Autoplay bot{world, true};
};

// Frames of a round in play: the bot keeps the character bouncing (its
// own work is not timed) and a level whose round has ended is loaded
// again, so every timed frame is gameplay rather than an idle end screen.
void BM_LevelFrame(benchmark::State& state) {
  auto level = std::make_unique<PlayedLevel>();
  int64_t frames = 0;
  int64_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!level->StillPlaying()) {
      level.reset();
      level = std::make_unique<PlayedLevel>();
    }
    level->bot.BeforeFrame();
    const int64_t before = bench::AllocationCount();
    state.ResumeTiming();
    level->world.Frame(kPhysicsStep);
    allocations += bench::AllocationCount() - before;
    ++frames;
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_LevelFrame)->MinTime(0.3)->Repetitions(3);

// The same colliders in a bare world: what the level frame costs beyond
// the physics it has to do anyway.
void BM_LevelBarePhysics(benchmark::State& state) {
  std::vector<BareShape> shapes;
  {
    PlayedLevel level;
    for (const Collider* c : level.world.FindAllInScenes<Collider>()) {
      const Transform& t = c->GetTransform();
      BareShape s;
      s.shape = c->shape;
      s.size = c->size;
      s.scale = t.WorldScale();
      s.position = t.TransformPoint(c->centre);
      s.rotation = t.Rotation();
      s.sensor = c->isTrigger;
      if (const Body* body = c->AttachedBody(); body && !body->IsKinematic()) s.mass = body->mass;
      shapes.push_back(s);
    }
  }
  BarePhysicsWorld bare;
  for (const BareShape& s : shapes) bare.Add(s);
  for (int i = 0; i < kWarmFrames; ++i) bare.Step();
  for (auto _ : state) bare.Step();
}
BENCHMARK(BM_LevelBarePhysics)->MinTime(0.3)->Repetitions(3);

[[maybe_unused]] const bool kRatios = bench::CompareTo("BM_LevelFrame", "BM_LevelBarePhysics");

}  // namespace
}  // namespace sky
