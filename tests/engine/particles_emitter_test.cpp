// Particle emitters: bursts and rates, lifetimes, playing until the last
// particle dies, world and local space, detaching, the pool and the seed.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cstring>
#include <vector>

#include "platform/log.h"
#include "platform/particles.h"
#include "platform/world.h"

namespace sky {
namespace {

// Checks particle emitters by stepping a world in frames of 1/60 s and reading back counts,
// positions and velocities. The fixture owns the world, and its helper hands out an emitter whose
// particles stand still, so a test changes just the settings it is about. What a burst depends on
// is set before the emitter is played, because the burst leaves at that moment. Tests that compare
// whole runs build a separate world for each run instead.
class Emitter : public ::testing::Test {
 protected:
  // A still burst: particles keep the place and the look they start with.
  ParticleEmitter* Make(SceneObject* parent = nullptr) {
    SceneObject* object = world.CreateObject("Dust", parent);
    auto* e = object->Add<ParticleEmitter>();
    e->burstCount = 10;
    // A life of 0.49 s ends between frame 29 (0.483 s) and frame 30 (0.5 s), so rounding in the
    // summed frame times cannot shift the frame of death.
    e->lifetime = {0.49f, 0.49f};
    e->startSpeed = {0.0f, 0.0f};
    e->gravity = glm::vec3(0.0f);
    return e;
  }
  // The w of 1 makes the matrix's translation count. Going through SpaceToWorld lets a test
  // compare world places whichever space the particles are kept in.
  static glm::vec3 WorldPosition(const ParticleEmitter& e, const Particle& p) {
    return glm::vec3(e.SpaceToWorld() * glm::vec4(p.position, 1.0f));
  }
  World world;
};

TEST_F(Emitter, ABurstEmitsItsCountAtOnceAndEachLivesItsLifetime) {
  ParticleEmitter* e = Make();
  // Shorter than the particles' life, so there is a stretch in which emitting is over but playing
  // is not.
  e->duration = 0.2f;
  e->Play();
  EXPECT_EQ(e->ParticleCount(), 10);
  world.Frames(29);  // 0.483 s
  EXPECT_EQ(e->ParticleCount(), 10);
  EXPECT_FALSE(e->IsEmitting()) << "the 0.2 s cycle is over";
  EXPECT_TRUE(e->IsPlaying()) << "particles are still alive";
  world.Frames(1);  // 0.5 s
  EXPECT_EQ(e->ParticleCount(), 0);
  EXPECT_FALSE(e->IsPlaying());
}

TEST_F(Emitter, LifetimesAreDrawnFromTheirRangeAndTheLookFollowsTheAge) {
  ParticleEmitter* e = Make();
  e->lifetime = {0.2f, 0.6f};
  e->startSize = 1.0f;
  e->endSize = 0.0f;
  e->Play();
  // Still under the shortest life of 0.2 s, so the whole burst is alive. At age 0.1 s a particle
  // with a life of 0.2 s has size 0.5, one with 0.4 s has 0.75.
  world.Frames(6);  // 0.1 s
  for (const Particle& p : e->Particles()) {
    EXPECT_GE(p.lifetime, 0.2f);
    EXPECT_LE(p.lifetime, 0.6f);
    EXPECT_NEAR(p.size, 1.0f - p.age / p.lifetime, 1e-5f);
    EXPECT_NEAR(p.colour.a, 1.0f - p.age / p.lifetime, 1e-5f);
  }
  world.Frames(31);  // past 0.6 s
  EXPECT_FALSE(e->IsPlaying());
}

TEST_F(Emitter, ARateEmitsWhileTheCycleLasts) {
  ParticleEmitter* e = Make();
  e->burstCount = 0;
  e->rate = 30.0f;
  e->duration = 1.0f;
  // Outlives the 100 frames (1.67 s) of this test, so the particles alive are all those emitted:
  // 30 per second for 0.5 s gives 15.
  e->lifetime = {5.0f, 5.0f};
  e->Play();
  world.Frames(30);
  EXPECT_EQ(e->ParticleCount(), 15);
  world.Frames(40);
  EXPECT_FALSE(e->IsEmitting());
  // 70 frames are 1.17 s, past the 1 s cycle. Whatever the total is by now, it must not grow.
  const int afterTheCycle = e->ParticleCount();
  world.Frames(30);
  EXPECT_EQ(e->ParticleCount(), afterTheCycle);
}

TEST_F(Emitter, ALoopBurstsAtEveryCycleUntilStopped) {
  ParticleEmitter* e = Make();
  e->burstCount = 3;
  e->duration = 0.25f;
  e->looping = true;
  e->lifetime = {5.0f, 5.0f};
  e->Play();
  world.Frames(36);  // 0.6 s: bursts at 0, 0.25 and 0.5
  EXPECT_EQ(e->ParticleCount(), 9);
  // Without the stop, the next 30 frames would reach 1.1 s and add the bursts of 0.75 and 1.0 s,
  // making 15.
  e->Stop();
  world.Frames(30);
  EXPECT_EQ(e->ParticleCount(), 9);
  EXPECT_FALSE(e->IsEmitting());
  EXPECT_TRUE(e->IsPlaying());
}

TEST_F(Emitter, WorldParticlesStayWhereTheyWereEmittedAndLocalOnesMoveAlong) {
  const struct {
    ParticleSpace space;
    glm::vec3 afterMove;
  } cases[] = {{ParticleSpace::World, {1, 2, 3}}, {ParticleSpace::Local, {11, 2, 3}}};
  for (const auto& c : cases) {
    ParticleEmitter* e = Make();
    e->space = c.space;
    // Placed before Play, since the burst starts from where the emitter is then. The later move of
    // 10 along x tells the two spaces apart.
    e->GetTransform().SetPosition({1, 2, 3});
    e->Play();
    world.Frames(1);
    e->GetTransform().SetPosition({11, 2, 3});
    world.Frames(1);
    ASSERT_EQ(e->ParticleCount(), 10);
    for (const Particle& p : e->Particles())
      EXPECT_NEAR(glm::distance(WorldPosition(*e, p), c.afterMove), 0.0f, 1e-5f);
  }
}

TEST_F(Emitter, PlayedDetachedTheEffectStaysAtTheSpotWhileItsOwnerMovesOn) {
  SceneObject* owner = world.CreateObject("Player");
  ParticleEmitter* e = Make(owner);
  e->GetTransform().SetLocalPosition({0, -0.5f, 0});
  // The spot is given in world space. Had the emitter stayed a child, the owner's move below would
  // have carried it along.
  e->PlayDetachedAt({5, 0.05f, 0});
  EXPECT_EQ(e->Object().Parent(), nullptr);
  owner->GetTransform().SetPosition({20, 3, 0});
  world.Frames(3);
  EXPECT_NEAR(glm::distance(e->GetTransform().Position(), glm::vec3(5, 0.05f, 0)), 0.0f, 1e-6f);
  for (const Particle& p : e->Particles())
    EXPECT_NEAR(glm::distance(WorldPosition(*e, p), glm::vec3(5, 0.05f, 0)), 0.0f, 1e-5f);
}

TEST_F(Emitter, ParticlesFlyInsideTheirConeAndFall) {
  ParticleEmitter* e = Make();
  e->burstCount = 50;
  e->startSpeed = {2.0f, 4.0f};
  e->coneAngle = 30.0f;
  e->direction = {1, 0, 0};
  // The cone is set in local space, so this turn must carry it: the particles are expected within
  // 30 degrees of world +y, not +x.
  e->GetTransform().SetLocalEulerAngles({0, 0, 90});  // local +x is world +y
  e->Play();
  for (const Particle& p : e->Particles()) {
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 2.0f - 1e-4f);
    EXPECT_LE(speed, 4.0f + 1e-4f);
    EXPECT_GE(glm::dot(p.velocity / speed, glm::vec3(0, 1, 0)),
              std::cos(glm::radians(30.0f)) - 1e-4f);
  }
  // Switched on only after the start velocities were checked, so those checks see speed and cone
  // alone.
  e->gravity = {0, -10, 0};
  const glm::vec3 start = e->Particles()[0].position;
  const glm::vec3 speed = e->Particles()[0].velocity;
  const float before = speed.y;
  world.Frames(6);
  EXPECT_NEAR(e->Particles()[0].velocity.y, before - 1.0f, 1e-3f);
  // Each frame (1/60 s) the pull changes the speed first, and then the
  // speed moves the particle: six frames add 1 + 2 + ... + 6 frames' pull.
  const float dt = 1.0f / 60.0f;
  // With 21 = 1 + 2 + ... + 6, the pull's part on y is 21 / 3600 * -10, about -0.058.
  const glm::vec3 moved = 6.0f * dt * speed + 21.0f * dt * dt * e->gravity;
  EXPECT_NEAR(glm::distance(e->Particles()[0].position, start + moved), 0.0f, 1e-4f);
}

TEST_F(Emitter, ThePoolCapsTheParticlesAlive) {
  ParticleEmitter* e = Make();
  // Below the burst of 10, so the burst alone fills the pool and the Emit after it finds no room.
  e->maxParticles = 4;
  e->Play();
  e->Emit(3);
  EXPECT_EQ(e->ParticleCount(), 4);
}

TEST(Emitters, TheSameSeedGivesTheSameParticles) {
  const auto run = [] {
    World world;
    auto* e = world.CreateObject("Sparks")->Add<ParticleEmitter>();
    e->rate = 40.0f;
    e->radius = 0.5f;
    e->Play();
    world.Frames(10);
    std::vector<glm::vec3> positions;
    for (const Particle& p : e->Particles()) positions.push_back(p.position);
    return positions;
  };
  const auto first = run();
  EXPECT_FALSE(first.empty());
  // Compares the floats exactly, and the number of particles with them. Each run has its own
  // world, so nothing carries over from the first.
  EXPECT_EQ(first, run());
}

// Particles move only when they are read, through the frames they missed:
// read every frame or once after many (more than the frames kept), in
// world and local space, with drag, they are where they would be, to the
// bit.
TEST(Emitters, ParticlesReadLateAreWhereParticlesReadEveryFrameAre) {
  for (const ParticleSpace space : {ParticleSpace::World, ParticleSpace::Local}) {
    const auto run = [space](int readEvery) {
      World world;
      SceneObject* object = world.CreateObject("Sparks");
      // Turned, so that local and world axes differ and a mix-up of the two spaces would show in
      // the numbers.
      object->GetTransform().SetLocalEulerAngles({0, 0, 30});
      auto* e = object->Add<ParticleEmitter>();
      e->rate = 30.0f;
      e->burstCount = 5;
      e->lifetime = {0.5f, 3.0f};
      e->drag = 0.4f;
      e->space = space;
      e->looping = true;
      e->Play();
      for (int frame = 1; frame <= 150; ++frame) {
        world.Frames(1);
        // Moved after the frame, so each frame emits from another place. Particles caught up late
        // must still start from the place of their own frame.
        object->GetTransform().SetLocalPosition({0.05f * static_cast<float>(frame), 0, 0});
        // Only the read matters here, as it brings the particles up to date; the result is
        // dropped.
        if (frame % readEvery == 0) (void)e->Particles();
      }
      std::vector<float> numbers;
      for (const Particle& p : e->Particles())
        for (int i = 0; i < 3; ++i) numbers.insert(numbers.end(), {p.position[i], p.velocity[i]});
      return numbers;
    };
    const std::vector<float> everyFrame = run(1);
    EXPECT_FALSE(everyFrame.empty());
    // Over 150 frames, 7 reads often and leaves 3 frames for the last read, 100 leaves 50, and
    // 1000 never comes up, so the last read has all 150 to catch up.
    for (const int readEvery : {7, 100, 1000}) {
      const std::vector<float> late = run(readEvery);
      // Has to stop the test on a mismatch, because memcmp below reads late.size() floats from
      // both vectors.
      ASSERT_EQ(late.size(), everyFrame.size());
      EXPECT_EQ(std::memcmp(late.data(), everyFrame.data(), late.size() * sizeof(float)), 0)
          << "read every " << readEvery << " frames, space " << static_cast<int>(space);
    }
  }
}

TEST_F(Emitter, DisablingRemovesTheParticlesAndADisabledEmitterRefusesToPlay) {
  log::Recorder recorder;
  ParticleEmitter* e = Make();
  e->Play();
  e->Object().SetActive(false);
  EXPECT_FALSE(e->IsPlaying());
  e->Play();
  EXPECT_EQ(e->ParticleCount(), 0);
  EXPECT_TRUE(recorder.Contains(LogLevel::Warning,
                                "ParticleEmitter on \"Dust\" is disabled and cannot emit"));
  // Set while the object is inactive, so activating it is what starts the burst, with no call to
  // Play.
  e->playWhenEnabled = true;
  e->Object().SetActive(true);
  EXPECT_EQ(e->ParticleCount(), 10);
}

}  // namespace
}  // namespace sky
