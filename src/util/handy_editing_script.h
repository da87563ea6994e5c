// HandyEditingScript: bulk reset, re-parent, unparent and delete commands.
#pragma once

#include <vector>

#include "platform/ref.h"
#include "platform/scene.h"
#include "platform/schema.h"

namespace sky {

class HandyEditingScript : public Component {
 public:
  std::vector<Ref<SceneObject>> applicableTransforms;
  // New parent for ParentTransformsToTarget.
  Ref<SceneObject> targetGO;

  static void Describe(Schema<HandyEditingScript>& s);

  // Each command works through applicableTransforms in list order.
  // "Reset Transforms": local position 0, rotation identity, scale 1.
  void ResetTransforms();
  // "Parent Transforms To Target": under targetGO, keeping the world pose.
  // A listed object that is targetGO or one of its ancestors is refused.
  void ParentTransformsToTarget();
  // "Unparent children inside transforms": every child moves up to the
  // listed object's own parent (or the scene root), keeping its world pose.
  void UnparentChildren();
  // "Delete all children inside transforms".
  void DeleteChildrenInsideTransforms();
  // "Delete the transforms": the listed objects themselves.
  void DeleteTransforms();

 private:
  template <class Fn>
  void ForEachListed(const char* command, Fn fn);
};

}  // namespace sky
