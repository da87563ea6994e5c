// A piecewise cubic Bezier path in its object's local space, evaluated in
// world space by parameter.
#pragma once

#include <glm/vec3.hpp>

#include <vector>

#include "platform/schema.h"

namespace sky {

enum class BezierControlPointMode { Free = 0, Aligned = 1, Mirrored = 2 };

class BezierSpline : public Component {
 public:
  // Control points in local space; curve i uses points 3i .. 3i+3.
  std::vector<glm::vec3> points;
  bool loop = false;
  // One mode per point; they only shape how the path is edited.
  std::vector<BezierControlPointMode> modes;
  // Markers whose local positions "Test" copies into the points.
  std::vector<Ref<SceneObject>> pointsTransforms;

  // Number of cubic curves: (points - 1) / 3.
  int CurveCount() const;
  // World-space point at parameter t; t below 0 gives the start, 1 and
  // above the end. Each curve takes an equal share of the range.
  glm::vec3 GetPoint(float t) const;
  // Unit world-space tangent at t; the zero vector where the curve's
  // derivative vanishes, so that callers keep their facing.
  glm::vec3 GetDirection(float t) const;

  // Editor: copies the markers' local positions into the control points.
  void Test();

  static void Describe(Schema<BezierSpline>& s);

 private:
  // The curve index and the parameter inside it for a path parameter.
  int Locate(float t, float& u) const;
};

}  // namespace sky

SKY_ENUM(sky::BezierControlPointMode, false,
         {{"Free", 0}, {"Aligned", 1}, {"Mirrored", 2}})
