// A keyframed curve: keys with tangents, evaluated with cubic Hermite
// segments and held flat beyond the first and last key.
#pragma once

#include <vector>

namespace sky {

struct CurveKey {
  float time = 0.0f;
  float value = 0.0f;
  float inTangent = 0.0f;
  float outTangent = 0.0f;
};

struct Curve {
  std::vector<CurveKey> keys;

  float Evaluate(float t) const;
  // The straight line through (0, 0) and (1, 1).
  static Curve Linear01();
  // A key list with tangents set to the slopes between neighbours.
  static Curve FromPoints(const std::vector<std::pair<float, float>>& points);
};

}  // namespace sky
