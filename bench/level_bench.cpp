// A shipped level played headless by the bot, one physics step a frame,
// against a bare physics world stepping the same colliders; and the heap
// allocations of a steady frame of that level.
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/autoplay.h"
#include "engine/audio/audio_system.h"
#include "bench_support.h"
#include "engine/physics/bare_physics_world.h"
#include "engine/physics/collider_shape.h"
#include "engine/physics/physics_world.h"
#include "flight/spline_follower.h"
#include "flow/round_manager.h"
#include "platform/audio.h"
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
  explicit PlayedLevel(int scene = kLevelScene) {
    log::SetQuiet(true);
    store::Close();
    store::SetInt(PlayerPrefKeys::FinishedTutorialLevel, 1);
    loaded = world.LoadSceneNow(scene, &error);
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
  // The source tree's content wherever the benchmark is started from: a
  // world without its level would time an empty frame.
  static WorldOptions Options() {
    WorldOptions options;
    options.contentDir = SKYHOOP_SOURCE_DIR "/content";
    return options;
  }
  World world{Options()};
  app::Autoplay bot{world, true};
  std::string error;
  bool loaded = false;
};

// Whether `level` is the shipped level in play; if not, the benchmark
// says why and stops.
bool InPlay(benchmark::State& state, const PlayedLevel& level) {
  if (!level.loaded) {
    state.SkipWithError(fmt::format("the level did not load: {}", level.error).c_str());
    return false;
  }
  if (!RoundManager::Instance.Get()) {
    state.SkipWithError("the level has no round");
    return false;
  }
  return true;
}

// Frames of a round in play: the bot keeps the character bouncing (its
// own work is not timed) and a level whose round has ended is loaded
// again, so every timed frame is gameplay rather than an idle end screen.
// Timed by hand around the frame alone: pausing the benchmark's timers
// reads the process's CPU clock, a system call that cost more than a
// tenth of the frame it was meant to leave out.
void BM_LevelFrame(benchmark::State& state) {
  auto level = std::make_unique<PlayedLevel>();
  if (!InPlay(state, *level)) return;
  int64_t frames = 0;
  int64_t allocations = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    if (!level->StillPlaying()) {
      level.reset();
      level = std::make_unique<PlayedLevel>();
    }
    level->bot.BeforeFrame();
    const int64_t before = bench::AllocationCount();
    const Clock::time_point start = Clock::now();
    level->world.Frame(kPhysicsStep);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    allocations += bench::AllocationCount() - before;
    ++frames;
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
}
BENCHMARK(BM_LevelFrame)->MinTime(0.3)->Repetitions(3)->UseManualTime();

// The level's colliders where they are after the warm-up, as shapes for a
// bare world.
std::vector<BareShape> LevelShapes(PlayedLevel& level) {
  std::vector<BareShape> shapes;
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
  return shapes;
}

// The same colliders in a bare world: what the level frame costs beyond
// the physics it has to do anyway.
void BM_LevelBarePhysics(benchmark::State& state) {
  std::vector<BareShape> shapes;
  {
    PlayedLevel level;
    if (!InPlay(state, level)) return;
    shapes = LevelShapes(level);
  }
  BarePhysicsWorld bare;
  for (const BareShape& s : shapes) bare.Add(s);
  for (int i = 0; i < kWarmFrames; ++i) bare.Step();
  for (auto _ : state) bare.Step();
}
BENCHMARK(BM_LevelBarePhysics)->MinTime(0.3)->Repetitions(3);

using Segment = std::pair<glm::vec3, glm::vec3>;

// The least a level's physics can cost, written straight against Bullet:
// the same colliders stepped at the same rate, the trigger volumes as
// ghost objects whose pair cache the broadphase keeps, an exact contact
// test only for a cached pair whose other side is moving, and the casts
// the game made in each step of a played stretch, replayed in turn.
class FairBaseline {
 public:
  FairBaseline(const std::vector<BareShape>& shapes, std::vector<std::vector<Segment>> casts)
      : casts_(std::move(casts)) {
    dynamics_.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    // Bounds are refreshed for the objects awake, as in the game.
    dynamics_.setForceUpdateAllAabbs(false);
    broadphase_.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs_);
    // Pairs with a ghost are the trigger pass's business, not the solver's.
    dispatcher_.setNearCallback([](btBroadphasePair& pair, btCollisionDispatcher& d,
                                   const btDispatcherInfo& info) {
      const auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
      const auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
      if (btGhostObject::upcast(a) || btGhostObject::upcast(b)) return;
      btCollisionDispatcher::defaultNearCallback(pair, d, info);
    });
    for (const BareShape& s : shapes) Add(s);
  }
  ~FairBaseline() {
    for (auto& o : objects_) {
      if (btRigidBody* body = btRigidBody::upcast(o.get())) {
        dynamics_.removeRigidBody(body);
      } else {
        dynamics_.removeCollisionObject(o.get());
      }
    }
  }

  // Never inlined, so that a profiler can count its instructions alone
  // (callgrind's --toggle-collect), as it can the game's World::Frame.
  [[gnu::noinline]] void Step() {
    dynamics_.stepSimulation(kPhysicsStep, 0);
    for (btPairCachingGhostObject* ghost : ghosts_) {
      btBroadphasePairArray& pairs = ghost->getOverlappingPairCache()->getOverlappingPairArray();
      for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        btCollisionObject* other = a == ghost ? b : a;
        if (other->isStaticObject() || !other->isActive()) continue;
        Touching touching;
        dynamics_.contactPairTest(ghost, other, touching);
        contacts_ += touching.count;
      }
    }
    if (!casts_.empty()) {
      for (const Segment& s : casts_[next_]) {
        btCollisionWorld::ClosestRayResultCallback ray(ToBt(s.first), ToBt(s.second));
        dynamics_.rayTest(ray.m_rayFromWorld, ray.m_rayToWorld, ray);
        hits_ += ray.hasHit() ? 1 : 0;
      }
      next_ = (next_ + 1) % casts_.size();
    }
  }
  int64_t Work() const { return contacts_ + hits_; }

 private:
  struct Touching : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      count += p.getDistance() <= 0.0f ? 1 : 0;
      return 0.0f;
    }
  };

  void Add(const BareShape& b) {
    auto& shape = shapes_.emplace_back(MakeShape(b.shape));
    SizeShape(*shape, b.shape, b.size, b.scale);
    const btTransform pose(ToBt(b.rotation), ToBt(b.position));
    if (b.mass > 0.0f) {
      btVector3 inertia;
      shape->calculateLocalInertia(b.mass, inertia);
      auto body = std::make_unique<btRigidBody>(
          btRigidBody::btRigidBodyConstructionInfo(b.mass, nullptr, shape.get(), inertia));
      body->setWorldTransform(pose);
      dynamics_.addRigidBody(body.get());
      objects_.push_back(std::move(body));
      return;
    }
    if (b.sensor) {
      auto ghost = std::make_unique<btPairCachingGhostObject>();
      ghost->setCollisionShape(shape.get());
      ghost->setWorldTransform(pose);
      ghost->setCollisionFlags(ghost->getCollisionFlags() |
                               btCollisionObject::CF_NO_CONTACT_RESPONSE);
      dynamics_.addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger,
                                   btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger);
      ghosts_.push_back(ghost.get());
      objects_.push_back(std::move(ghost));
      return;
    }
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(pose);
    dynamics_.addCollisionObject(object.get());
    // Asleep like the library's own static bodies: no bounds refreshed and
    // no static pair tested in a step.
    object->forceActivationState(ISLAND_SLEEPING);
    objects_.push_back(std::move(object));
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld dynamics_{&dispatcher_, &broadphase_, &solver_, &config_};
  btGhostPairCallback ghostPairs_;
  std::vector<std::unique_ptr<btConvexInternalShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<btPairCachingGhostObject*> ghosts_;
  std::vector<std::vector<Segment>> casts_;
  size_t next_ = 0;
  int64_t contacts_ = 0;
  int64_t hits_ = 0;
};

// The casts of each step over a stretch of the round in play.
std::vector<std::vector<Segment>> RecordCasts(PlayedLevel& level, int frames) {
  std::vector<std::vector<Segment>> steps;
  std::vector<Segment> log;
  PhysicsWorld& physics = PhysicsWorld::Get();
  for (int i = 0; i < frames && level.StillPlaying(); ++i) {
    log.clear();
    physics.RecordCasts(&log);
    level.Frame();
    physics.RecordCasts(nullptr);
    steps.push_back(log);
  }
  return steps;
}

// The colliders and the casts of a stretch of a level played and put away
// again, for a fair baseline; false (the benchmark stopped) when it cannot.
bool RecordLevel(benchmark::State& state, std::vector<BareShape>& shapes,
                 std::vector<std::vector<Segment>>& casts) {
  PlayedLevel level;
  if (!InPlay(state, level)) return false;
  shapes = LevelShapes(level);
  casts = RecordCasts(level, 600);
  return true;
}

void BM_LevelFairBaseline(benchmark::State& state) {
  std::vector<BareShape> shapes;
  std::vector<std::vector<Segment>> casts;
  if (!RecordLevel(state, shapes, casts)) return;
  size_t castCount = 0;
  for (const auto& step : casts) castCount += step.size();
  const double steps = static_cast<double>(std::max<size_t>(casts.size(), 1));
  FairBaseline fair(shapes, std::move(casts));
  for (int i = 0; i < kWarmFrames; ++i) fair.Step();
  for (auto _ : state) fair.Step();
  benchmark::DoNotOptimize(fair.Work());
  state.counters["casts_per_step"] = static_cast<double>(castCount) / steps;
}
BENCHMARK(BM_LevelFairBaseline)->MinTime(0.3)->Repetitions(3);

// The level frame and its fair baseline timed in the same process, in
// alternating batches: timed minutes apart, the two rows above swing by
// half between runs on a shared machine (a neighbour's build, the clock's
// frequency), and their ratio with them. Each iteration is one pair, a
// batch of level frames then a batch of baseline steps, each frame and
// each step timed alone (so both carry the clock's cost); the counters are
// the medians over the pairs of the ratio and of both times, which a
// burst of load in one batch does not move.
constexpr int kPairBatch = 64;

double Median(std::vector<double>& values) {
  if (values.empty()) return 0.0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

// One timed level frame, never inlined, so that a profiler can count the
// paired benchmark's level frames alone, as it can FairBaseline::Step.
// (The clobber after the call keeps it from becoming a jump, which the
// profiler would not see return.)
[[gnu::noinline]] void TimedLevelFrame(World& world) {
  world.Frame(kPhysicsStep);
  benchmark::ClobberMemory();
}

void BM_LevelFramePaired(benchmark::State& state) {
  std::vector<BareShape> shapes;
  std::vector<std::vector<Segment>> casts;
  if (!RecordLevel(state, shapes, casts)) return;
  FairBaseline fair(shapes, std::move(casts));
  for (int i = 0; i < kWarmFrames; ++i) fair.Step();
  auto level = std::make_unique<PlayedLevel>();
  if (!InPlay(state, *level)) return;
  using Clock = std::chrono::steady_clock;
  std::vector<double> frameTimes, baselineTimes, ratios;
  for (auto _ : state) {
    Clock::duration frames{};
    for (int i = 0; i < kPairBatch; ++i) {
      if (!level->StillPlaying()) {
        level.reset();
        level = std::make_unique<PlayedLevel>();
      }
      level->bot.BeforeFrame();
      const Clock::time_point start = Clock::now();
      TimedLevelFrame(level->world);
      frames += Clock::now() - start;
    }
    Clock::duration steps{};
    for (int i = 0; i < kPairBatch; ++i) {
      const Clock::time_point start = Clock::now();
      fair.Step();
      steps += Clock::now() - start;
    }
    const double frame = std::chrono::duration<double>(frames).count() / kPairBatch;
    const double step = std::chrono::duration<double>(steps).count() / kPairBatch;
    state.SetIterationTime(std::chrono::duration<double>(frames + steps).count());
    frameTimes.push_back(frame * 1e6);
    baselineTimes.push_back(step * 1e6);
    if (step > 0.0) ratios.push_back(frame / step);
  }
  benchmark::DoNotOptimize(fair.Work());
  state.counters["pairs"] = static_cast<double>(ratios.size());
  state.counters["ratio"] = Median(ratios);
  state.counters["frame_us"] = Median(frameTimes);
  state.counters["baseline_us"] = Median(baselineTimes);
}
// SKYHOOP_BENCH_PAIRS=N plays exactly N pairs once: the same frames in
// every build, so that a profiler's instruction counts compare
// (valgrind --tool=callgrind --collect-atstart=no
//  --toggle-collect='sky::(anonymous namespace)::TimedLevelFrame*'
//  --toggle-collect='sky::(anonymous namespace)::FairBaseline::Step*').
benchmark::internal::Benchmark* const kPaired = [] {
  auto* b = benchmark::RegisterBenchmark("BM_LevelFramePaired", BM_LevelFramePaired);
  b->UseManualTime();
  const char* pairs = std::getenv("SKYHOOP_BENCH_PAIRS");
  const int n = pairs ? std::atoi(pairs) : 0;
  if (n > 0) return b->Iterations(n)->Repetitions(1);
  return b->MinTime(0.5)->Repetitions(3);
}();

// Heap allocations of steady frames on every level of the build list (the
// tutorial and the regular levels; scenes without a round are skipped)
// until the final flight begins,
// each played for a while with the bot first so that lists and pools
// have reached their sizes. The counter `worst` is the most any level
// allocated per frame. Measured twice: without a sound device (as headless
// and muted runs play) and with one (the program gives the sound library its
// null output, so a machine without sound hardware has a device too).
void BM_EveryLevelAllocations(benchmark::State& state) {
  const bool withDevice = state.range(0) != 0;
  const bool wasOff = audio::DeviceOff();
  audio::SetDeviceOff(!withDevice);
  int scenes = 0;
  {
    World probe{PlayedLevel::Options()};
    scenes = probe.SceneCount();
    if (withDevice && !audio::HasDevice()) {
      audio::SetDeviceOff(wasOff);
      state.SkipWithError("no sound device opened");
      return;
    }
    // The clips are synthesised once a run, on a worker that starts with
    // the first device: a game's first second. Steady frames come after.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!AudioSystem::Get().AllBound() && std::chrono::steady_clock::now() < deadline)
      probe.Frame(kPhysicsStep);
  }
  if (scenes < 2) {
    audio::SetDeviceOff(wasOff);
    state.SkipWithError("no levels in the build list");
    return;
  }
  double worst = 0.0;
  int levels = 0;
  for (auto _ : state) {
    for (int scene = 1; scene < scenes; ++scene) {
      PlayedLevel level(scene);
      if (!level.loaded || !RoundManager::Instance.Get()) continue;
      for (int i = 0; i < 240 && level.StillPlaying(); ++i) level.Frame();
      // The final flight and the round's end (reports, saves, the end
      // screen) happen once a round; the steady frames are the bouncing.
      const SplineFollower* flight = level.world.FindInScenes<SplineFollower>();
      const auto bouncing = [&] { return level.StillPlaying() && !(flight && flight->allowed); };
      int64_t allocations = 0;
      int frames = 0;
      for (; frames < 600 && bouncing(); ++frames) {
        level.bot.BeforeFrame();  // the bot is a tool: its own work is not counted
        const int64_t before = bench::AllocationCount();
        bench::WatchAllocations(true);
        level.world.Frame(kPhysicsStep);
        bench::WatchAllocations(false);
        if (!bouncing()) break;  // the frame that launched the flight
        allocations += bench::AllocationCount() - before;
      }
      if (frames == 0) continue;
      ++levels;
      const double perFrame = static_cast<double>(allocations) / frames;
      worst = std::max(worst, perFrame);
      state.counters[fmt::format("scene_{}", scene)] = perFrame;
    }
  }
  audio::SetDeviceOff(wasOff);
  if (levels == 0) {
    state.SkipWithError("no level could be played");
    return;
  }
  state.counters["levels"] = levels;
  state.counters["worst"] = worst;
}
BENCHMARK(BM_EveryLevelAllocations)
    ->ArgName("device")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool kRatios =
    bench::CompareTo("BM_LevelFrame", "BM_LevelBarePhysics") &&
    bench::CompareTo("BM_LevelFrame", "BM_LevelFairBaseline") &&
    bench::Goal("BM_LevelFramePaired", "ratio",
                "BM_LevelFrame / BM_LevelFairBaseline, paired batches (median)", 1.5) &&
    bench::Goal("BM_EveryLevelAllocations/device:0", "worst",
                "heap allocations per steady frame, worst level, no device", 0.0) &&
    bench::Goal("BM_EveryLevelAllocations/device:1", "worst",
                "heap allocations per steady frame, worst level, sound device", 0.0);

}  // namespace
}  // namespace sky
