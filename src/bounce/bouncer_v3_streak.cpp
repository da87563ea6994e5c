// The thrown ball's streak and camera shake gain, its forward jumps with
// their hazard check, and its death.
#include <fmt/format.h>

#include <algorithm>

#include "bounce/bouncer_v3.h"
#include "bounce/bounce_rules.h"
#include "camera/camera_rig.h"
#include "feedback/vibration_gate.h"
#include "platform/time.h"
#include "util/round_control.h"

namespace sky {

// ---------------------------------------------------------------- streak

const Bouncer_V3::Multiplier* Bouncer_V3::ActiveMultiplier() const {
  return bounce::StreakEntryAt(multipliers, curActiveMultiplier);
}

void Bouncer_V3::SetLabel(const std::string& text) {
  if (UIText* label = multiplierText.Get()) label->SetText(text);
}

void Bouncer_V3::IncreaseMultiplier() {
  ++currentMultiplier;
  highestMultiplier_ = std::max(highestMultiplier_, currentMultiplier);
  SetLabel(fmt::format("x{}", currentMultiplier));
  curBouncePower += bouncePowerIncrement;
  SetTrail();
}

void Bouncer_V3::LoseMultiplier() {
  // At 1 there is nothing to lose, and the fall is not marked either.
  if (currentMultiplier <= 1) return;
  lostStreak = true;
  --currentMultiplier;
  if (currentMultiplier == 1) {
    SetLabel("");
    curBouncePower = RestingBouncePower();
  } else {
    SetLabel(fmt::format("x{}", currentMultiplier));
    curBouncePower -= bouncePowerIncrement;
  }
  SetTrail();
}

void Bouncer_V3::SetTrail() {
  bounce::SwitchStreakEntry(multipliers, multipliersDictionary, currentMultiplier, curActiveMultiplier);
  ShakeListener* listener = impulseListner.Get();
  const Multiplier* active = ActiveMultiplier();
  if (listener && active) listener->gain = active->cameraShakePower;
}

// ---------------------------------------------------------------- forward jump

void Bouncer_V3::JumpForward() {
  Stop(jumpingForwardEnumerator);
  jumpingForwardEnumerator = Run(C_JumpingForward());
}

Routine Bouncer_V3::C_JumpingForward() {
  Transform& t = GetTransform();
  const float endX = t.Position().x + forwardDistance;
  // Where the last hazard check ended: each check sweeps everything the
  // ball moved since, so a slow frame cannot step over a thin hazard.
  glm::vec3 checkedTo = t.Position();
  while (t.Position().x < endX) {
    // The final flight takes the ball over: stop pushing it then.
    if (!canMove || isDead) co_return;
    t.SetPosition(t.Position() + glm::vec3(forwardSpeed * clock::FrameDelta(), 0.0f, 0.0f));
    if (HazardAhead(checkedTo)) co_return;
    checkedTo = t.Position();
    co_await NextFrame{};
  }
  const glm::vec3 p = t.Position();
  t.SetPosition({endX, p.y, p.z});
}

bool Bouncer_V3::HazardAhead(const glm::vec3& from) {
  const glm::vec3 p = GetTransform().Position();
  const auto hit = physics::LineCast(from, p + glm::vec3(myRadius, 0.0f, 0.0f), killerLayer);
  if (!hit) return false;
  // A long frame can carry the ball into or past the hazard: it dies where
  // it touched the hazard's face, so the throw goes back the way it came.
  GetTransform().SetPosition({hit->point.x - myRadius, hit->point.y, hit->point.z});
  if (Body* body = rb.Get()) {
    body->SetKinematic(false);
    // The ball's own motion was never a physics velocity; what the body
    // carries over from being pushed by hand would fling it on through the
    // hazard instead of throwing it back.
    body->SetVelocity(glm::vec3(0.0f));
    body->SetAngularVelocity(glm::vec3(0.0f));
    body->AddImpulse((hit->normal + glm::vec3(0.0f, -1.0f, 0.0f)) * 5.0f);
  }
  Die();
  return true;
}

// ---------------------------------------------------------------- death

void Bouncer_V3::Die() {
  // A second death would play everything again and end nothing new.
  if (isDead) return;
  isDead = true;
  VibrationGate::Vibrate(deathVibration);
  if (ParticleEmitter* effect = deathVFX.Get()) effect->PlayDetachedAt(GetTransform().Position());
  bounce::PlaySfx(deathSFX);
  OnDeath.Raise();
  if (CameraRig* rig = CameraRig::Instance.Get()) rig->StopFollowCurrentTarget();
  if (RoundControl* round = RoundControl::Current.Get()) round->EndRound(false);
}

}  // namespace sky
