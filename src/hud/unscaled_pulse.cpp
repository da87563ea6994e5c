// UnscaledPulse: scale and alpha cycles on unscaled time.
#include "hud/unscaled_pulse.h"

#include <cmath>

#include "platform/time.h"

namespace sky {

SKY_COMPONENT(UnscaledPulse)

void UnscaledPulse::Describe(Schema<UnscaledPulse>& s) {
  s.Field("period", &UnscaledPulse::period).Positive();
  s.Field("phase", &UnscaledPulse::phase).Range(0.0f, 1.0f);
  s.Field("ripple", &UnscaledPulse::ripple);
  s.Field("minScale", &UnscaledPulse::minScale);
  s.Field("maxScale", &UnscaledPulse::maxScale);
  s.Field("fadeImage", &UnscaledPulse::fadeImage);
  s.Field("startAlpha", &UnscaledPulse::startAlpha).Range(0.0f, 1.0f);
  s.Field("endAlpha", &UnscaledPulse::endAlpha).Range(0.0f, 1.0f);
}

void UnscaledPulse::OnEnabled() {
  if (!hasRest_) {
    restScale_ = GetTransform().LocalScale();
    hasRest_ = true;
  }
  // Each showing starts its cycle afresh.
  startedAt_ = clock::RealNow();
  Apply();
}

void UnscaledPulse::OnFrame() { Apply(); }

void UnscaledPulse::Apply() {
  const double cycles = (clock::RealNow() - startedAt_) / period + phase;
  const float t = static_cast<float>(cycles - std::floor(cycles));
  // A ripple runs 0 to 1 and jumps back; a breath eases out and back in.
  const float k = ripple ? t : 0.5f - 0.5f * std::cos(t * 6.2831853f);
  GetTransform().SetLocalScale(restScale_ * (minScale + (maxScale - minScale) * k));
  if (UIImage* image = fadeImage.Get()) image->colour.a = startAlpha + (endAlpha - startAlpha) * k;
}

}  // namespace sky
