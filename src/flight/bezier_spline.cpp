// Bezier path evaluation and its marker-copying editor command.
#include "flight/bezier_spline.h"

#include <glm/geometric.hpp>

#include <algorithm>

#include "platform/log.h"

namespace sky {

SKY_COMPONENT(BezierSpline)

void BezierSpline::Describe(Schema<BezierSpline>& s) {
  // Fewer than four points make no curve at all: the flight would have
  // nowhere to go.
  s.Field("points", &BezierSpline::points).MinCount(4);
  s.Field("loop", &BezierSpline::loop);
  s.Field("modes", &BezierSpline::modes);
  s.Field("pointsTransforms", &BezierSpline::pointsTransforms);
  s.Command("Test", &BezierSpline::Test);
}

int BezierSpline::CurveCount() const { return (static_cast<int>(points.size()) - 1) / 3; }

int BezierSpline::Locate(float t, float& u) const {
  const int curves = CurveCount();
  if (t >= 1.0f) {
    u = 1.0f;
    return curves - 1;
  }
  const float scaled = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(curves);
  const int i = std::min(static_cast<int>(scaled), curves - 1);
  u = scaled - static_cast<float>(i);
  return i;
}

glm::vec3 BezierSpline::GetPoint(float t) const {
  if (CurveCount() < 1) return GetTransform().Position();
  float u = 0.0f;
  const size_t i = static_cast<size_t>(Locate(t, u)) * 3;
  const float v = 1.0f - u;
  const glm::vec3 local = v * v * v * points[i] + 3.0f * v * v * u * points[i + 1] +
                          3.0f * v * u * u * points[i + 2] + u * u * u * points[i + 3];
  return GetTransform().TransformPoint(local);
}

glm::vec3 BezierSpline::GetDirection(float t) const {
  if (CurveCount() < 1) return glm::vec3(0.0f);
  float u = 0.0f;
  const size_t i = static_cast<size_t>(Locate(t, u)) * 3;
  const float v = 1.0f - u;
  const glm::vec3 derivative = 3.0f * v * v * (points[i + 1] - points[i]) +
                               6.0f * v * u * (points[i + 2] - points[i + 1]) +
                               3.0f * u * u * (points[i + 3] - points[i + 2]);
  // The derivative goes through the full transform as a point; taking the
  // world position off again leaves the transformed direction.
  const glm::vec3 world = GetTransform().TransformPoint(derivative) - GetTransform().Position();
  const float length = glm::length(world);
  if (length < 1e-6f) return glm::vec3(0.0f);
  return world / length;
}

void BezierSpline::Test() {
  const size_t n = std::min(points.size(), pointsTransforms.size());
  for (size_t i = 0; i < n; ++i)
    if (SceneObject* marker = pointsTransforms[i].Get()) points[i] = marker->GetTransform().LocalPosition();
  log::Warning("{}", points.size());
}

}  // namespace sky
