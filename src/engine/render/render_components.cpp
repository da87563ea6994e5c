// The render components' descriptions and their registration with the
// current world's render lists.
#include "engine/render/render_registry.h"
#include "platform/render.h"

namespace sky {

// Lists the fields of the three render components with the limits on their values, and keeps the
// render lists in step with what is enabled. OnEnabled adds the component through Get, which makes
// the registry when there is none; OnDisabled goes through Find, so taking a component off never
// creates one.
SKY_COMPONENT(ShapeModel)
SKY_COMPONENT(ViewCamera)
SKY_COMPONENT(SunLight)

void ShapeModel::Describe(Schema<ShapeModel>& s) {
  s.Field("shape", &ShapeModel::shape);
  // An empty string accepts the value. Zero passes, so (1, 0, 2) is accepted and (1, -1, 2) is
  // refused; NaN fails the comparisons and is refused as well.
  s.Field("size", &ShapeModel::size).Check([](const void* value) -> std::string {
    const auto& v = *static_cast<const glm::vec3*>(value);
    if (v.x >= 0.0f && v.y >= 0.0f && v.z >= 0.0f) return {};
    return "expected three sizes of 0 or more";
  });
  s.Field("colour", &ShapeModel::colour);
  // ScenePass::AddInstance clamps to the same range, so a 1.5 set from code draws as 1.
  s.Field("glossiness", &ShapeModel::glossiness).Range(0.0f, 1.0f);
  s.Field("shown", &ShapeModel::shown);
  s.Field("castsShadows", &ShapeModel::castsShadows);
  s.Method("Show", &ShapeModel::Show);
  s.Method("Hide", &ShapeModel::Hide);
  s.Method("SetShown", &ShapeModel::SetShown);
}

void ShapeModel::OnEnabled() { RenderRegistry::Get().Add(this); }
void ShapeModel::OnDisabled() {
  if (RenderRegistry* r = RenderRegistry::Find()) r->Remove(this);
}

void ViewCamera::Describe(Schema<ViewCamera>& s) {
  s.Field("fieldOfView", &ViewCamera::fieldOfView).Range(1.0f, 179.0f);
  s.Field("minHorizontalFieldOfView", &ViewCamera::minHorizontalFieldOfView).Range(0.0f, 170.0f);
  s.Field("nearClip", &ViewCamera::nearClip).Positive();
  s.Field("farClip", &ViewCamera::farClip).Positive();
  s.Field("skyTopColour", &ViewCamera::skyTopColour);
  s.Field("skyHorizonColour", &ViewCamera::skyHorizonColour);
  s.Field("fogStart", &ViewCamera::fogStart).NonNegative();
  s.Field("fogEnd", &ViewCamera::fogEnd).NonNegative();
  s.Field("groundColour", &ViewCamera::groundColour);
  s.Field("groundHeight", &ViewCamera::groundHeight);
  s.Field("sunDiscSize", &ViewCamera::sunDiscSize).Range(0.0f, 30.0f);
  s.Field("sunDiscColour", &ViewCamera::sunDiscColour);
  // A rule across two fields, which neither field's own limit can state. The negated test reports
  // equal distances and NaN too.
  s.Validate([](const ViewCamera& c, const auto& report) {
    if (!(c.farClip > c.nearClip)) report("farClip", "expected a distance beyond nearClip");
  });
}

void ViewCamera::OnEnabled() { RenderRegistry::Get().Add(this); }
// With cameras A and then B enabled, B is active; taking B off makes A active again.
void ViewCamera::OnDisabled() {
  if (RenderRegistry* r = RenderRegistry::Find()) r->Remove(this);
}

void SunLight::Describe(Schema<SunLight>& s) {
  s.Field("colour", &SunLight::colour);
  s.Field("intensity", &SunLight::intensity).NonNegative();
  s.Field("ambientSkyColour", &SunLight::ambientSkyColour);
  s.Field("ambientGroundColour", &SunLight::ambientGroundColour);
  s.Field("castsShadows", &SunLight::castsShadows);
  s.Field("shadowDistance", &SunLight::shadowDistance).Positive();
}

void SunLight::OnEnabled() { RenderRegistry::Get().Add(this); }
void SunLight::OnDisabled() {
  if (RenderRegistry* r = RenderRegistry::Find()) r->Remove(this);
}

}  // namespace sky
