// The character's death: the ragdoll takes over and the round is lost.
#include "bounce/player.h"
#include "bounce/ragdoll.h"
#include "camera/camera_rig.h"
#include "feedback/vibration_gate.h"
#include "util/round_control.h"

namespace sky {

void Player::Die(glm::vec3 ragdollForceDirection, bool fail, float ragdollForce, bool overrideForce) {
  // A second death would throw the ragdoll and play everything again.
  if (isDead) return;
  if (SceneObject* hint = tapHelper.Get()) hint->SetActive(false);
  isDead = true;
  if (Ragdoll* body = ragdoll.Get()) {
    body->Object().SetParent(nullptr, true);
    body->CloneBones();
    body->Object().SetActive(true);
    body->AddForce(ragdollForceDirection, overrideForce ? ragdollForce : ragdollDeathForce);
  }
  VibrationGate::Vibrate(deathVibration);
  if (ParticleEmitter* effect = deathVFX.Get()) effect->PlayDetachedAt(GetTransform().Position());
  PlaySound(deathSFX);
  OnDeath.Raise();
  if (CameraRig* rig = CameraRig::Instance.Get()) rig->StopFollowCurrentTarget();
  if (fail)
    if (RoundControl* round = RoundControl::Current.Get()) round->EndRound(false);
  Object().SetActive(false);
}

}  // namespace sky
