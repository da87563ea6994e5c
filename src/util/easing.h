// Easing curves: the authored curve choice, its parameters and EaseValue.
#pragma once

#include <cstdint>

#include "platform/curve.h"
#include "platform/schema.h"

namespace sky {

// The integer codes are what authored data stores; keep them stable.
enum class EaseCurve : int32_t {
  Custom = 0,
  Linear = 1,
  EaseIn = 2,
  EaseOut = 3,
  EaseInOut = 4,
  EaseInElastic = 5,
  EaseOutElastic = 6,
  EaseInOutElastic = 7,
  EaseInBounce = 8,
  EaseOutBounce = 9,
  EaseInOutBounce = 10,
};

// Parameters of every curve; a motion uses only the entry of its curve.
struct EaseParameters {
  Curve customCurve = Curve::Linear01();
  // Exponents of the polynomial curves; at least 1.
  int32_t easeInPower = 2;
  int32_t easeOutPower = 2;
  int32_t easeInOutPower = 2;
  // The elastic period is 1 - elasticity, so elasticity stays below 1.
  float easeInElasticity = 0.5f;
  float easeOutElasticity = 0.5f;
  float easeInOutElasticity = 0.5f;

  static void Describe(Schema<EaseParameters>& s);
};

// An authored choice of easing curve, embedded in the components that ease.
struct EasingType {
  EaseCurve MotionType = EaseCurve::Custom;
  EaseParameters easingEquationsParameters;

  static void Describe(Schema<EasingType>& s);
};

// Eased progress at normalised time t (callers pass t in [0, 1)). The
// elastic curves overshoot [0, 1]; an unknown curve code gives 0.
float EaseValue(float t, EaseCurve kind, const EaseParameters& parameters);

}  // namespace sky

SKY_ENUM(sky::EaseCurve, false,
         {{"Custom", 0},
          {"Linear", 1},
          {"EaseIn", 2},
          {"EaseOut", 3},
          {"EaseInOut", 4},
          {"EaseInElastic", 5},
          {"EaseOutElastic", 6},
          {"EaseInOutElastic", 7},
          {"EaseInBounce", 8},
          {"EaseOutBounce", 9},
          {"EaseInOutBounce", 10}})
