// The character's ragdoll: takes over the animated pose and is thrown.
#pragma once

#include <vector>

#include "platform/physics.h"
#include "platform/schema.h"

namespace sky {

class Ragdoll : public Component {
 public:
  std::vector<Ref<Body>> rbList;
  std::vector<Ref<SceneObject>> ragdollTransforms;
  std::vector<Ref<SceneObject>> charTransforms;
  Ref<SceneObject> explosionPosition;

  // Each ragdoll bone takes the local pose of the matching character bone.
  void CloneBones();
  // An impulse of force × forcePower on every body; the direction's length
  // scales the throw.
  void AddForce(glm::vec3 force, float forcePower);

  static void Describe(Schema<Ragdoll>& s);
};

}  // namespace sky
