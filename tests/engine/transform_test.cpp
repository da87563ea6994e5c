// A transform's world rotation, which it keeps between reads, follows every
// change of itself and of the objects above it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "platform/world.h"

namespace sky {
namespace {

// The axis goes to angleAxis as it is, so it has to be of unit length; the callers pass a
// coordinate axis.
glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// The world rotation the long way: the local rotations up the chain.
glm::quat ChainRotation(const SceneObject& o) {
  glm::quat q = o.GetTransform().LocalRotation();
  // A parent's rotation goes on the left because it applies after the child's: for the leaf this
  // gives top * (middle * leaf).
  for (const SceneObject* p = o.Parent(); p; p = p->Parent()) q = p->GetTransform().LocalRotation() * q;
  return q;
}

TEST(Transform, AKeptRotationFollowsEveryChangeAboveIt) {
  struct Case {
    std::string what;
    std::function<void(SceneObject& top, SceneObject& middle, SceneObject& leaf, SceneObject& other)> change;
  };
  const std::vector<Case> cases = {
      {"the leaf turned", [](auto&, auto&, auto& leaf, auto&) {
         leaf.GetTransform().SetLocalRotation(Turn(30, {0, 1, 0}));
       }},
      {"the top turned", [](auto& top, auto&, auto&, auto&) {
         top.GetTransform().SetLocalRotation(Turn(50, {1, 0, 0}));
       }},
      {"the middle turned in world space", [](auto&, auto& middle, auto&, auto&) {
         // A world-space turn still ends up as a local rotation, so the chain walk picks it up
         // like the other changes.
         middle.GetTransform().SetRotation(Turn(-70, {0, 0, 1}));
       }},
      {"the top placed with a pose", [](auto& top, auto&, auto&, auto&) {
         top.GetTransform().SetPositionAndRotation({1, 2, 3}, Turn(15, {0, 1, 0}));
       }},
      {"the middle turned twice, the leaf read between", [](auto&, auto& middle, auto& leaf, auto&) {
         middle.GetTransform().SetLocalRotation(Turn(10, {0, 1, 0}));
         (void)leaf.GetTransform().Rotation();
         // The read in between keeps a rotation made with the 10 degree turn; this second change
         // has to make that one out of date as well.
         middle.GetTransform().SetLocalRotation(Turn(80, {0, 1, 0}));
       }},
      {"the middle's matrix stale while the top turned", [](auto& top, auto& middle, auto&, auto&) {
         middle.GetTransform().SetLocalRotation(Turn(25, {1, 0, 0}));
         top.GetTransform().SetLocalRotation(Turn(35, {0, 0, 1}));
       }},
      {"the leaf moved under another parent", [](auto&, auto&, auto& leaf, auto& other) {
         leaf.SetParent(&other, false);
       }},
      {"the leaf moved keeping its world pose", [](auto&, auto&, auto& leaf, auto& other) {
         // The expected value is built from the local rotation after the move, so the check is
         // against the new chain and not the old pose.
         leaf.SetParent(&other, true);
       }},
  };
  for (const Case& c : cases) {
    World world;
    SceneObject* top = world.CreateObject("Top");
    SceneObject* middle = world.CreateObject("Middle", top);
    SceneObject* leaf = world.CreateObject("Leaf", middle);
    SceneObject* other = world.CreateObject("Other");
    // The other parent has a turn of its own, so a rotation kept from the old chain would not
    // match after a move.
    other->GetTransform().SetLocalRotation(Turn(120, {0, 1, 0}));
    top->GetTransform().SetLocalRotation(Turn(20, {0, 0, 1}));
    middle->GetTransform().SetLocalRotation(Turn(40, {1, 0, 0}));
    leaf->GetTransform().SetLocalRotation(Turn(60, {0, 1, 0}));
    // Read with every matrix up to date, so the rotation is kept.
    (void)leaf->GetTransform().WorldMatrix();
    (void)leaf->GetTransform().Rotation();
    c.change(*top, *middle, *leaf, *other);
    // The first read follows the change directly, the second comes once the matrices are up to
    // date again.
    for (int read = 0; read < 2; ++read) {
      const glm::quat expected = ChainRotation(*leaf);
      const glm::quat got = leaf->GetTransform().Rotation();
      // The comparison has no tolerance, so even the order of the products has to match the chain
      // walk.
      EXPECT_EQ(got, expected) << c.what << ", read " << read;
      (void)leaf->GetTransform().WorldMatrix();
    }
  }
}

}  // namespace
}  // namespace sky
