// TransformHelperScript: the random scale and rotation commands.
#include "util/transform_helper_script.h"

#include "platform/log.h"
#include "platform/random.h"

namespace sky {
namespace {

// Runs fn on every listed object in order; unset or destroyed entries are
// reported and skipped so one bad entry does not stop the rest.
template <class Fn>
void ForEachListed(const TransformHelperScript& owner, const char* command, Fn fn) {
  for (size_t i = 0; i < owner.transforms.size(); ++i) {
    if (SceneObject* o = owner.transforms[i].Get()) {
      fn(*o);
    } else {
      log::Warning("TransformHelperScript.{} on \"{}\": transforms[{}] is empty; skipped", command,
                   owner.Object().name, i);
    }
  }
}

}  // namespace

void TransformHelperScript::Describe(Schema<TransformHelperScript>& s) {
  s.Field("transforms", &TransformHelperScript::transforms);
  s.Field("scale", &TransformHelperScript::scale);
  s.Field("minRot", &TransformHelperScript::minRot);
  s.Field("maxRot", &TransformHelperScript::maxRot);
  s.Command("RandomScale", &TransformHelperScript::RandomScale, "Scale");
  s.Command("RandomRotate", &TransformHelperScript::RandomRotate, "Rotate");
}

void TransformHelperScript::RandomScale() {
  ForEachListed(*this, "RandomScale", [this](SceneObject& o) {
    const float s = Rand().Range(scale.x, scale.y);
    o.GetTransform().SetLocalScale(glm::vec3(s));
  });
}

void TransformHelperScript::RandomRotate() {
  ForEachListed(*this, "RandomRotate", [this](SceneObject& o) {
    const float x = Rand().Range(minRot.x, maxRot.x);
    const float y = Rand().Range(minRot.y, maxRot.y);
    const float z = Rand().Range(minRot.z, maxRot.z);
    o.GetTransform().SetEulerAngles(glm::vec3(x, y, z));
  });
}

SKY_COMPONENT(TransformHelperScript)

}  // namespace sky
