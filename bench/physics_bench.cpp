// The physics facility against a bare Bullet world stepping the same
// shapes: a level-like row of ground tiles, bodies dropped on them and
// trigger volumes above them; also heap allocations per steady step.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_support.h"
#include "engine/physics/bare_physics_world.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace sky {
namespace {

constexpr int kWarmSteps = 50;

// `count` colliders: 70 % static tiles, 20 % bodies (balls and boxes, in
// a few stacks), 10 % trigger volumes floating over the tiles.
std::vector<BareShape> LevelShapes(int count) {
  std::vector<BareShape> shapes;
  const int tiles = count * 7 / 10;
  const int bodies = count * 2 / 10;
  for (int i = 0; i < tiles; ++i) {
    BareShape s;
    s.size = {6.0f, 1.0f, 4.0f};
    s.position = {6.0f * static_cast<float>(i), -0.5f, 0.0f};
    shapes.push_back(s);
  }
  for (int i = 0; i < bodies; ++i) {
    BareShape s;
    s.shape = i % 2 ? ColliderShape::Box : ColliderShape::Sphere;
    s.size = {0.8f, 0.8f, 0.8f};
    s.position = {6.0f * static_cast<float>(i % tiles), 0.5f + 0.9f * static_cast<float>(i / tiles),
                  0.0f};
    s.mass = 1.0f;
    shapes.push_back(s);
  }
  for (int i = 0; i < count - tiles - bodies; ++i) {
    BareShape s;
    s.size = {1.0f, 1.0f, 1.0f};
    s.position = {6.0f * static_cast<float>(i % tiles) + 3.0f, 3.0f, 0.0f};
    s.sensor = true;
    shapes.push_back(s);
  }
  return shapes;
}

void BuildFacilityLevel(World& world, int count) {
  for (const BareShape& s : LevelShapes(count)) {
    SceneObject* o = world.CreateObject("Piece");
    o->GetTransform().SetPositionAndRotation(s.position, s.rotation);
    auto* c = o->Add<Collider>();
    c->shape = s.shape;
    c->size = s.size;
    c->isTrigger = s.sensor;
    if (s.mass > 0.0f) o->Add<Body>()->mass = s.mass;
  }
}

// One frame of exactly one physics step, nothing else in the world.
void FacilitySteps(benchmark::State& state, int count) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  BuildFacilityLevel(world, count);
  for (int i = 0; i < kWarmSteps; ++i) world.Frame(kPhysicsStep);
  for (auto _ : state) world.Frame(kPhysicsStep);
}

void BareSteps(benchmark::State& state, int count) {
  BarePhysicsWorld bare;
  for (const BareShape& s : LevelShapes(count)) bare.Add(s);
  for (int i = 0; i < kWarmSteps; ++i) bare.Step();
  for (auto _ : state) bare.Step();
}

// Separate names per size: the ratio table compares benchmarks by name.
void BM_PhysicsFacility200(benchmark::State& state) { FacilitySteps(state, 200); }
void BM_PhysicsBare200(benchmark::State& state) { BareSteps(state, 200); }
void BM_PhysicsFacility1000(benchmark::State& state) { FacilitySteps(state, 1000); }
void BM_PhysicsBare1000(benchmark::State& state) { BareSteps(state, 1000); }
BENCHMARK(BM_PhysicsFacility200)->MinTime(0.2)->Repetitions(3);
BENCHMARK(BM_PhysicsBare200)->MinTime(0.2)->Repetitions(3);
BENCHMARK(BM_PhysicsFacility1000)->MinTime(0.2)->Repetitions(3);
BENCHMARK(BM_PhysicsBare1000)->MinTime(0.2)->Repetitions(3);

// The same 200 colliders with the casts the character makes in a step:
// the landing line, the ground ray and the hazard line.
void BM_PhysicsFacility200Casts(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  BuildFacilityLevel(world, 200);
  for (int i = 0; i < kWarmSteps; ++i) world.Frame(kPhysicsStep);
  const LayerMask all{~uint32_t{0}};
  float x = 0.0f;
  for (auto _ : state) {
    world.Frame(kPhysicsStep);
    x = x > 500.0f ? 0.0f : x + 0.5f;
    benchmark::DoNotOptimize(physics::LineCast({x, 1.0f, 0.0f}, {x, -0.5f, 0.0f}, all));
    benchmark::DoNotOptimize(physics::RayCast({x, 1.0f, 0.0f}, {0, -1, 0}, 1000.0f, all));
    benchmark::DoNotOptimize(physics::LineCast({x, 1.0f, 0.0f}, {x + 0.5f, 1.0f, 0.0f}, all));
  }
}
BENCHMARK(BM_PhysicsFacility200Casts)->MinTime(0.2)->Repetitions(3);

// A ball rolling along the tiles through a row of low triggers, so that
// contacts begin and end while the steps are counted.
void BM_PhysicsStepAllocations(benchmark::State& state) {
  World world;
  world.CreateEmptyScene(0, "Bench");
  BuildFacilityLevel(world, 200);
  for (int i = 0; i < 20; ++i) {
    SceneObject* o = world.CreateObject("Gate");
    o->GetTransform().SetPosition({3.0f + 6.0f * static_cast<float>(i), 0.6f, 0.0f});
    o->Add<Collider>()->isTrigger = true;
  }
  SceneObject* ball = world.CreateObject("Ball");
  ball->GetTransform().SetPosition({0.0f, 0.5f, 1.0f});
  ball->Add<Collider>()->shape = ColliderShape::Sphere;
  Body* body = ball->Add<Body>();
  body->linearDamping = 0.0f;
  body->angularDamping = 0.0f;
  body->SetVelocity({4.0f, 0.0f, 0.0f});
  for (int i = 0; i < 100; ++i) world.Frame(kPhysicsStep);
  const int64_t before = bench::AllocationCount();
  for (auto _ : state) world.Frame(kPhysicsStep);
  state.counters["allocs_per_step"] = static_cast<double>(bench::AllocationCount() - before) /
                                      static_cast<double>(state.iterations());
}
BENCHMARK(BM_PhysicsStepAllocations)->MinTime(0.2);

[[maybe_unused]] const bool kRatios =
    bench::CompareTo("BM_PhysicsFacility200", "BM_PhysicsBare200") &&
    bench::CompareTo("BM_PhysicsFacility1000", "BM_PhysicsBare1000") &&
    bench::CompareTo("BM_PhysicsFacility200Casts", "BM_PhysicsFacility200");

}  // namespace
}  // namespace sky
