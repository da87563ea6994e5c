// A small bounce course built in code: flat ground, the character, and a
// round manager to start the round.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "bounce/player.h"
#include "bounce/trampoline.h"
#include "flow/round_manager.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/world.h"
#include "support/frames.h"

namespace sky::test {

constexpr int kGround = 9;
constexpr int kKiller = 10;
constexpr int kTrampolineLayer = 11;
constexpr int kPlayerLayer = 8;

inline LayerMask Mask(std::initializer_list<int> layers) {
  LayerMask m;
  for (int l : layers) m.bits |= uint32_t{1} << l;
  return m;
}

// A box collider on `layer`: ground, a hazard or a pad of a course.
inline SceneObject* AddBox(World& world, const char* name, glm::vec3 centre, glm::vec3 size, int layer) {
  SceneObject* o = world.CreateObject(name);
  o->layer = layer;
  o->GetTransform().SetPosition(centre);
  o->Add<Collider>()->size = size;
  return o;
}

class BounceCourse {
 public:
  BounceCourse() {
    store::Close();
    world = std::make_unique<World>();
    world->CreateEmptyScene(2, "course");
    round = world->CreateObject("Round")->Add<RoundManager>();
    AddBox("Ground", {60.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 6.0f}, kGround);
    SceneObject* body = world->CreateObject("Player");
    body->layer = kPlayerLayer;
    body->GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
    player = body->Add<Player>();
    player->groundLayer = Mask({kGround, kTrampolineLayer});
    player->killerLayer = Mask({kKiller});
    player->gravityPower = 40.0f;
    player->bouncePower = 14.0f;
    player->slamPower = 120.0f;
    player->multiplierHeight = 1.0f;
    player->multipliers.resize(3);
    for (int i = 0; i < 3; ++i) player->multipliers[static_cast<size_t>(i)].multiplier = i + 1;
    world->Frames(1);  // OnBegin
  }
  ~BounceCourse() {
    world.reset();
    store::Close();
  }

  SceneObject* AddBox(const char* name, glm::vec3 centre, glm::vec3 size, int layer) {
    return test::AddBox(*world, name, centre, size, layer);
  }
  Trampoline* AddTrampoline(float x, float power, bool overridePower, bool controllable) {
    SceneObject* o = AddBox("Trampoline", {x, 0.1f, 0.0f}, {3.0f, 0.2f, 3.0f}, kTrampolineLayer);
    auto* t = o->Add<Trampoline>();
    t->power = power;
    t->overridePower = overridePower;
    t->controllable = controllable;
    return t;
  }

  void Start() {
    round->StartRound();
  }
  // Steps frames until the predicate holds (or the limit passes).
  template <class Pred>
  bool RunUntil(Pred pred, int maxFrames = 600) {
    return test_support::RunFramesUntil(*world, pred, maxFrames);
  }
  void Tap() {
    world->GetInput().QueuePress({0.5f, 0.5f});
    world->Frame(1.0 / 60.0);
  }
  float Y() const { return player->GetTransform().Position().y; }
  float X() const { return player->GetTransform().Position().x; }
  // Waits for a landing, then for the character to rise to the given
  // height below the top of its bounce (or the top itself when 0).
  bool WaitForHeightBelowTop(float below, bool rising) {
    if (!RunUntil([&] { return player->canSlam && player->canMoveForward; })) return false;
    return RunUntil([&] {
      const float window = player->curMaxHeight - below;
      const bool up = player->motionDirection.y > 0.0f;
      return rising ? (up && Y() >= window) : (!up && Y() <= window);
    });
  }

  std::unique_ptr<World> world;
  RoundManager* round = nullptr;
  Player* player = nullptr;
};

}  // namespace sky::test
