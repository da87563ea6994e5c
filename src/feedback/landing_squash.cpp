// LandingSquash: a damped squash and stretch of the model's scale, on game
// time so a frozen moment holds it.
#include "feedback/landing_squash.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

namespace sky {

SKY_COMPONENT(LandingSquash)

void LandingSquash::Describe(Schema<LandingSquash>& s) {
  s.Field("squashAmount", &LandingSquash::squashAmount).Range(0.0f, 0.9f);
  s.Field("slamSquashAmount", &LandingSquash::slamSquashAmount).Range(0.0f, 0.9f);
  s.Field("duration", &LandingSquash::duration).Positive();
  s.Field("swings", &LandingSquash::swings).Positive();
  s.Method("Squash", &LandingSquash::Squash);
  s.Method("SlamSquash", &LandingSquash::SlamSquash);
  s.Method("Rest", &LandingSquash::Rest);
}

void LandingSquash::OnWake() { restScale_ = GetTransform().LocalScale(); }

// A hidden model (the ragdoll has taken over) must not come back squashed.
void LandingSquash::OnDisabled() { Rest(); }

void LandingSquash::Start(float amount) {
  if (amount <= 0.0f) return;
  amount_ = amount;
  startedAt_ = clock::Now();
  Apply(0.0f);
}

void LandingSquash::Rest() {
  amount_ = 0.0f;
  GetTransform().SetLocalScale(restScale_);
}

void LandingSquash::OnFrame() {
  if (amount_ <= 0.0f) return;
  const auto t = static_cast<float>((clock::Now() - startedAt_) / duration);
  if (t >= 1.0f)
    Rest();
  else
    Apply(t);
}

void LandingSquash::Apply(float t) {
  // A spring released from its deepest squash: it overshoots into a
  // stretch and dies away; the width follows so the volume looks kept.
  const float swing = std::cos(3.14159265f * swings * t) * std::exp(-3.0f * t) * (1.0f - t);
  const float height = std::max(0.1f, 1.0f - amount_ * swing);
  const float width = 1.0f / std::sqrt(height);
  GetTransform().SetLocalScale(restScale_ * glm::vec3(width, height, width));
}

}  // namespace sky
