// The easing equations and the content checks on their parameters.
#include "util/easing.h"

#include <cmath>
#include <string>

namespace sky {
namespace {

// Turns normalised time into eased progress. EaseValue picks one equation by curve code and hands
// it that curve's own parameter. It neither clamps t nor checks parameters; the power and
// elasticity limits are attached to the schema fields in Describe, so values set from code must
// respect them too.
constexpr float kPi = 3.14159265358979323846f;

// A power below 1 would make t^n blow up at t = 0 (or hold the motion at
// its end value for n = 0).
FieldCheck PowerCheck() {
  return [](const void* p) -> std::string {
    return *static_cast<const int32_t*>(p) >= 1 ? "" : "expected a power of 1 or more";
  };
}

// The period of an elastic curve is 1 - elasticity and divides the phase.
FieldCheck ElasticityCheck() {
  // The pointer is untyped, so the cast must match the field: float here, int32_t in PowerCheck.
  return [](const void* p) -> std::string {
    return *static_cast<const float*>(p) < 1.0f ? "" : "expected an elasticity less than 1";
  };
}

// The whole-number exponent matters: the ease-out halves pass a negative base, for which a
// fractional power gives NaN.
float Power(float base, int32_t n) { return std::pow(base, static_cast<float>(n)); }

// The classic bounce-out curve.
float BounceOut(float x) {
  // k is (11/4)^2, so the first arc reaches 1 at x = 4/11. The later arcs reuse that parabola,
  // shifted and raised to meet 1 at both ends: at 8/11 the second gives 0.25 + 0.75.
  constexpr float k = 7.5625f;
  if (x < 4.0f / 11.0f) return k * x * x;
  if (x < 8.0f / 11.0f) {
    x -= 6.0f / 11.0f;
    return k * x * x + 0.75f;
  }
  if (x < 10.0f / 11.0f) {
    x -= 9.0f / 11.0f;
    return k * x * x + 0.9375f;
  }
  x -= 21.0f / 22.0f;
  return k * x * x + 0.984375f;
}

// t - 1 is negative before the end; fabs lets odd and even powers behave alike. At t = 0.5, n = 3
// gives 0.875 and n = 2 gives 0.75.
float EaseOutPower(float t, int32_t n) { return 1.0f - std::fabs(Power(t - 1.0f, n)); }

float EaseInOutPower(float t, int32_t n) {
  if (t < 0.5f) return 0.5f * Power(2.0f * t, n);
  return 0.5f * (1.0f - std::fabs(Power(2.0f * t - 2.0f, n))) + 0.5f;
}

float EaseInElastic(float t, float e) {
  // The ends are returned exactly because the decaying wave never quite dies: with e = 0.5 the
  // formula gives about 0.001 at t = 0.
  if (t == 0.0f || t == 1.0f) return t;
  const float p = 1.0f - e;
  // A quarter-period shift puts the sine at -1 when t = 1, so the curve arrives at 1.
  const float s = p / 4.0f;
  return -(std::exp2(10.0f * (t - 1.0f)) * std::sin((t - 1.0f - s) * (2.0f * kPi) / p));
}

float EaseOutElastic(float t, float e) {
  if (t == 0.0f || t == 1.0f) return t;
  const float p = 1.0f - e;
  const float s = p / 4.0f;
  return std::exp2(-10.0f * t) * std::sin((t - s) * (2.0f * kPi) / p) + 1.0f;
}

float EaseInOutElastic(float t, float e) {
  if (t == 0.0f || t == 1.0f) return t;
  const float p = 1.0f - e;
  const float s = p / 4.0f;
  // u runs from -1 to 1. At u = 0 the wave is -1, so both branches give 0.5 and join without a
  // jump.
  const float u = 2.0f * t - 1.0f;
  const float wave = std::sin((u - s) * (2.0f * kPi) / p);
  if (t < 0.5f) return -0.5f * std::exp2(10.0f * u) * wave;
  return 0.5f * std::exp2(-10.0f * u) * wave + 1.0f;
}

float EaseInOutBounce(float t) {
  if (t < 0.5f) return 0.5f * (1.0f - BounceOut(1.0f - 2.0f * t));
  return 0.5f * BounceOut(2.0f * t - 1.0f) + 0.5f;
}

}  // namespace

void EaseParameters::Describe(Schema<EaseParameters>& s) {
  s.Field("customCurve", &EaseParameters::customCurve);
  s.Field("easeInPower", &EaseParameters::easeInPower).Check(PowerCheck());
  s.Field("easeOutPower", &EaseParameters::easeOutPower).Check(PowerCheck());
  s.Field("easeInOutPower", &EaseParameters::easeInOutPower).Check(PowerCheck());
  s.Field("easeInElasticity", &EaseParameters::easeInElasticity).Check(ElasticityCheck());
  s.Field("easeOutElasticity", &EaseParameters::easeOutElasticity).Check(ElasticityCheck());
  s.Field("easeInOutElasticity", &EaseParameters::easeInOutElasticity).Check(ElasticityCheck());
}

void EasingType::Describe(Schema<EasingType>& s) {
  s.Field("MotionType", &EasingType::MotionType);
  s.Field("easingEquationsParameters", &EasingType::easingEquationsParameters);
}

float EaseValue(float t, EaseCurve kind, const EaseParameters& parameters) {
  const EaseParameters& k = parameters;
  switch (kind) {
    case EaseCurve::Custom:
      return k.customCurve.Evaluate(t);
    case EaseCurve::Linear:
      return t;
    case EaseCurve::EaseIn:
      return Power(t, k.easeInPower);
    case EaseCurve::EaseOut:
      return EaseOutPower(t, k.easeOutPower);
    case EaseCurve::EaseInOut:
      return EaseInOutPower(t, k.easeInOutPower);
    case EaseCurve::EaseInElastic:
      return EaseInElastic(t, k.easeInElasticity);
    case EaseCurve::EaseOutElastic:
      return EaseOutElastic(t, k.easeOutElasticity);
    case EaseCurve::EaseInOutElastic:
      return EaseInOutElastic(t, k.easeInOutElasticity);
    case EaseCurve::EaseInBounce:
      // Ease-out bounce reversed in time and value: t = 0.5 gives 1 - 0.765625 = 0.234375.
      return 1.0f - BounceOut(1.0f - t);
    case EaseCurve::EaseOutBounce:
      return BounceOut(t);
    case EaseCurve::EaseInOutBounce:
      return EaseInOutBounce(t);
  }
  // Codes outside the table come from authored data: the motion stands
  // still until its time is up.
  return 0.0f;
}

}  // namespace sky
