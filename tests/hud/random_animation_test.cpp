// RandomAnimation picks one of its states at a random phase when enabled.
#include "hud/random_animation.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/world.h"

namespace sky::test {
namespace {

// Twelve worlds, seeded 1 to 12, each enable one prop, and the state and phase it picked are
// gathered in sets. Fixed seeds make the picks repeatable, and the sets drop duplicates, so their
// sizes show how much the picks vary.
TEST(RandomAnimationTest, PicksAStateAndPhaseFromTheSeed) {
  std::set<std::string> states;
  std::set<float> phases;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    WorldOptions options;
    options.seed = seed;
    World world(options);
    SceneObject* prop = world.CreateObject("Prop");
    // The prop stays inactive until its layer, states and trigger list are complete, because the
    // pick is made on enabling.
    prop->SetActive(false);
    auto* animator = prop->Add<PartAnimator>();
    PartAnimator::Layer layer;
    layer.name = "Base";
    for (const char* name : {"Idle", "GoingUp"}) {
      PartAnimator::State state;
      state.name = name;
      state.clip = name;
      layer.states.push_back(state);
    }
    layer.defaultState = "Idle";
    animator->layers.push_back(layer);
    auto* random = prop->Add<RandomAnimation>();
    random->animationTriggers = {"Idle", "GoingUp"};
    prop->SetActive(true);
    EXPECT_EQ(random->animator.Get(), animator);
    // No frame has run since SetActive, so the pick must happen within that call.
    states.insert(animator->CurrentState(0));
    phases.insert(animator->NormalizedTime(0));
  }
  EXPECT_EQ(states, (std::set<std::string>{"GoingUp", "Idle"}));
  EXPECT_GT(phases.size(), 6u);  // copies do not move in step
}

}  // namespace
}  // namespace sky::test
