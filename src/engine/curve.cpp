// Keyframed curves evaluated with cubic Hermite segments.
#include "platform/curve.h"

#include <algorithm>

namespace sky {

// Turns keys, each a time, a value and two slopes, into a smooth function of time. Evaluation
// holds the first or last value outside the keys and blends the two keys around t inside them, so
// it needs the keys sorted by time. The builders give such lists: a straight 0 to 1 ramp, or
// points sorted here.
float Curve::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The early returns leave t strictly inside the keys, so next is neither begin() nor end() and
  // next - 1 exists.
  auto next = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float v, const CurveKey& k) { return v < k.time; });
  const CurveKey& b = *next;
  const CurveKey& a = *(next - 1);
  const float span = b.time - a.time;
  if (span <= 0.0f) return b.value;
  const float s = (t - a.time) / span;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are per unit of time while s runs from 0 to 1, hence the factor span.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

Curve Curve::Linear01() {
  Curve c;
  c.keys = {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  return c;
}

Curve Curve::FromPoints(const std::vector<std::pair<float, float>>& points) {
  Curve c;
  for (auto& [t, v] : points) c.keys.push_back({t, v, 0.0f, 0.0f});
  std::sort(c.keys.begin(), c.keys.end(),
            [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  const size_t n = c.keys.size();
  for (size_t i = 0; i < n; ++i) {
    const CurveKey& prev = c.keys[i == 0 ? 0 : i - 1];
    const CurveKey& next = c.keys[i + 1 < n ? i + 1 : i];
    const float dt = next.time - prev.time;
    // Points (0,0), (1,2), (3,3) get slopes 2, 1 and 0.5: the ends use their one neighbour.
    const float slope = dt > 0.0f ? (next.value - prev.value) / dt : 0.0f;
    c.keys[i].inTangent = c.keys[i].outTangent = slope;
  }
  return c;
}

}  // namespace sky
