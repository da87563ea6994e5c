// HandyEditingScript: the bulk transform commands of the level editor.
#include "util/handy_editing_script.h"

#include <glm/gtc/quaternion.hpp>

#include "platform/log.h"
#include "platform/world.h"

namespace sky {
namespace {

// The children as they are now: the commands below move or destroy them,
// which changes the live list.
std::vector<SceneObject*> ChildrenOf(const SceneObject& o) {
  std::vector<SceneObject*> out;
  out.reserve(o.ChildCount());
  for (const auto& child : o.Children()) out.push_back(child.get());
  return out;
}

}  // namespace

void HandyEditingScript::Describe(Schema<HandyEditingScript>& s) {
  s.Field("applicableTransforms", &HandyEditingScript::applicableTransforms);
  s.Field("targetGO", &HandyEditingScript::targetGO);
  s.Command("ResetTransforms", &HandyEditingScript::ResetTransforms, "Reset Transforms");
  s.Command("ParentTransformsToTarget", &HandyEditingScript::ParentTransformsToTarget, "Parent Transforms To Target");
  s.Command("UnparentChildren", &HandyEditingScript::UnparentChildren, "Unparent children inside transforms");
  s.Command("DeleteChildrenInsideTransforms", &HandyEditingScript::DeleteChildrenInsideTransforms,
            "Delete all children inside transforms");
  s.Command("DeleteTransforms", &HandyEditingScript::DeleteTransforms, "Delete the transforms");
}

// Unset or destroyed entries are reported and skipped, so one bad entry does
// not stop the rest of the list.
template <class Fn>
void HandyEditingScript::ForEachListed(const char* command, Fn fn) {
  for (size_t i = 0; i < applicableTransforms.size(); ++i) {
    SceneObject* o = applicableTransforms[i].Get();
    if (o && !o->IsDestroyQueued()) {
      fn(*o);
    } else {
      log::Warning(
          "HandyEditingScript.{} on \"{}\": applicableTransforms[{}] is empty or already deleted; "
          "skipped",
          command, Object().name, i);
    }
  }
}

void HandyEditingScript::ResetTransforms() {
  ForEachListed("ResetTransforms", [](SceneObject& o) {
    Transform& t = o.GetTransform();
    t.SetLocalPosition(glm::vec3(0.0f));
    t.SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    t.SetLocalScale(glm::vec3(1.0f));
  });
}

void HandyEditingScript::ParentTransformsToTarget() {
  SceneObject* target = targetGO.Get();
  if (!target) {
    log::Error("HandyEditingScript.ParentTransformsToTarget on \"{}\": targetGO is not set",
               Object().name);
    return;
  }
  // SceneObject::SetParent refuses a cycle with an error line of its own.
  ForEachListed("ParentTransformsToTarget",
                [target](SceneObject& o) { o.SetParent(target, true); });
}

void HandyEditingScript::UnparentChildren() {
  ForEachListed("UnparentChildren", [](SceneObject& o) {
    for (SceneObject* child : ChildrenOf(o)) child->SetParent(o.Parent(), true);
  });
}

void HandyEditingScript::DeleteChildrenInsideTransforms() {
  ForEachListed("DeleteChildrenInsideTransforms", [](SceneObject& o) {
    for (SceneObject* child : ChildrenOf(o)) World::Current().Destroy(child);
  });
}

void HandyEditingScript::DeleteTransforms() {
  ForEachListed("DeleteTransforms", [](SceneObject& o) { World::Current().Destroy(&o); });
}

SKY_COMPONENT(HandyEditingScript)

}  // namespace sky
