// The ragdoll's pose copy and throw.
#include "bounce/ragdoll.h"

namespace sky {

// Poses the ragdoll like the animated character and then throws it; CloneBones comes before
// AddForce so that the throw starts from the character's current pose.
SKY_COMPONENT(Ragdoll)

void Ragdoll::Describe(Schema<Ragdoll>& s) {
  s.Field("rbList", &Ragdoll::rbList);
  s.Field("ragdollTransforms", &Ragdoll::ragdollTransforms);
  s.Field("charTransforms", &Ragdoll::charTransforms);
  s.Field("explosionPosition", &Ragdoll::explosionPosition);
  s.Validate([](const Ragdoll& r, const auto& report) {
    if (r.charTransforms.size() < r.ragdollTransforms.size())
      report("charTransforms", "expected at least as many character bones as ragdoll bones");
  });
}

void Ragdoll::CloneBones() {
  // Bones pair by index, so both lists need the same order. With 12 ragdoll bones and 10 character
  // bones, the last 2 keep their own pose.
  const size_t n = std::min(ragdollTransforms.size(), charTransforms.size());
  for (size_t i = 0; i < n; ++i) {
    SceneObject* bone = ragdollTransforms[i].Get();
    const SceneObject* source = charTransforms[i].Get();
    // An unset or destroyed bone skips its pair only.
    if (!bone || !source) continue;
    bone->GetTransform().SetLocalPosition(source->GetTransform().LocalPosition());
    bone->GetTransform().SetLocalRotation(source->GetTransform().LocalRotation());
  }
}

void Ragdoll::AddForce(glm::vec3 force, float forcePower) {
  for (const Ref<Body>& body : rbList)
    if (Body* b = body.Get()) b->AddImpulse(force * forcePower);
}

}  // namespace sky
