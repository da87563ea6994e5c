// The final trampoline's launch, the dunk along the flight and the won
// round at the end of the path.
#include "flight/final_trampoline.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

#include "bounce/bouncer_v3.h"
#include "bounce/player.h"
#include "camera/camera_rig.h"
#include "feedback/vibration_gate.h"
#include "flight/flag_bar.h"
#include "flight/spline_follower.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"
#include "util/custom_trigger.h"
#include "util/orvel_utilities.h"
#include "util/rotation_blend.h"
#include "util/round_control.h"

namespace sky {

// Turns a hit on the trigger into a won round. The entry handler freezes the flyer's own motion
// and calls Bounce, which subscribes to the follower and starts the flight. From then on the
// follower sets the pace: its progress value drives the dunk pose, the scrubbed animation and the
// camera change, and its end callback ends the round. The latches for pose and camera are not
// cleared here, so one component serves one flight. SnapCharacterToDunkTransform and DunkBall are
// reached by name through the schema and not from the flight code.
SKY_COMPONENT(FinalTrampoline)

void FinalTrampoline::Describe(Schema<FinalTrampoline>& s) {
  s.Field("flag", &FinalTrampoline::flag).Required();
  s.Field("trigger", &FinalTrampoline::trigger);
  s.Field("player", &FinalTrampoline::player);
  s.Field("ball", &FinalTrampoline::ball);
  // The score mappings divide by it.
  s.Field("targetScore", &FinalTrampoline::targetScore).Positive();
  s.Field("maxFakeScore", &FinalTrampoline::maxFakeScore).Positive();
  s.Field("characterAnimator", &FinalTrampoline::characterAnimator).Required();
  // The dunk animation is remapped over [dunkThreshold, 1].
  s.Field("dunkThreshold", &FinalTrampoline::dunkThreshold).Check([](const void* v) -> std::string {
    const float value = *static_cast<const float*>(v);
    return value >= 0.0f && value < 1.0f ? "" : "expected a number from 0 up to, not including, 1";
  });
  s.Field("dunkTransform", &FinalTrampoline::dunkTransform);
  s.Field("ballRb", &FinalTrampoline::ballRb);
  s.Field("characterBallTransform", &FinalTrampoline::characterBallTransform);
  s.Field("characterBallRenderer", &FinalTrampoline::characterBallRenderer);
  s.Field("ballDunkForce", &FinalTrampoline::ballDunkForce);
  s.Field("dunkSFX", &FinalTrampoline::dunkSFX);
  s.Field("dunkVFX", &FinalTrampoline::dunkVFX);
  s.Field("dunkCameraShake", &FinalTrampoline::dunkCameraShake);
  s.Field("dunkVibration", &FinalTrampoline::dunkVibration);
  s.Field("dunkVCam", &FinalTrampoline::dunkVCam);
  s.Field("dunkVCamThreshold", &FinalTrampoline::dunkVCamThreshold);
  s.Field("dunkBlinkInDuration", &FinalTrampoline::dunkBlinkInDuration).NonNegative();
  s.Field("dunkBlinkOutDuration", &FinalTrampoline::dunkBlinkOutDuration).NonNegative();
  s.Field("blinkValue", &FinalTrampoline::blinkValue).Range(0.0f, 1.0f);
  s.Field("bounceSFXs", &FinalTrampoline::bounceSFXs);
  s.Field("playWindSFX", &FinalTrampoline::playWindSFX);
  s.Field("windSFX", &FinalTrampoline::windSFX);
  s.Field("bounceVFX", &FinalTrampoline::bounceVFX).Required();
  s.Field("bounceCameraShake", &FinalTrampoline::bounceCameraShake);
  s.Field("bounceVibration", &FinalTrampoline::bounceVibration);
  s.Field("OnTrampolineBounce", &FinalTrampoline::OnTrampolineBounce);
  s.Field("OnDunk", &FinalTrampoline::OnDunk);
  s.Method("Bounce", &FinalTrampoline::Bounce);
  s.Method("RotateCharacterToDunkPose", &FinalTrampoline::RotateCharacterToDunkPose);
  s.Method("SnapCharacterToDunkTransform", &FinalTrampoline::SnapCharacterToDunkTransform);
  s.Method("DunkBall", &FinalTrampoline::DunkBall);
}

void FinalTrampoline::OnBegin() {
  // Without its trigger the level can never end in a win; say so plainly.
  if (!trigger) {
    log::Error("FinalTrampoline on \"{}\": trigger is not set, so nothing launches the flight", Object().name);
    return;
  }
  if (!player && !ball) {
    log::Error("FinalTrampoline on \"{}\": neither player nor ball is set, so there is nothing to fly", Object().name);
    return;
  }
  trigger->OnEnter.Add(this, &FinalTrampoline::OnEnter);
  // Set only after both checks pass, so OnDisabled does not try to remove a handler that was never
  // added.
  listening_ = true;
}

void FinalTrampoline::OnDisabled() {
  if (!listening_) return;
  if (CustomTrigger* relay = trigger.Get()) relay->OnEnter.Remove(this, &FinalTrampoline::OnEnter);
  listening_ = false;
}

// The player wins when both are set. One of the two must be set; OnBegin does not listen to the
// trigger otherwise.
SceneObject& FinalTrampoline::Flyer() const { return player ? player->Object() : ball->Object(); }

SplineFollower* FinalTrampoline::Follower() const { return Flyer().Get<SplineFollower>(); }

// The collider is ignored, so whatever the trigger reports launches the flight. Own motion goes
// off first, because the follower is about to write the position of the same object.
void FinalTrampoline::OnEnter(Collider*) {
  if (Player* character = player.Get()) character->canMove = false;
  if (Bouncer_V3* thrown = ball.Get()) thrown->SetMovement(false);
  Bounce();
}

void FinalTrampoline::Bounce() {
  if (Player* character = FindInScenes<Player>()) character->DisableMultiplierHint();
  if (Bouncer_V3* thrown = ball.Get()) thrown->DisableMultiplierHint();
  characterAnimator->ArmTrigger("Flying");
  OnTrampolineBounce.Raise();
  // Must be set before MovePath, which takes it as the resting point: 1 means the whole path.
  // OnCharValueChange also tests it before changing the camera.
  normalizedScore = 1.0f;
  finalScore = targetScore;
  SplineFollower* follower = Follower();
  flag->RegisterSplineFollower(1.0f, follower);
  follower->OnSplineValueChange.Add(this, &FinalTrampoline::OnCharValueChange);
  // The follower keeps this callback until the path ends, which may be after this component is
  // gone. Capturing a Ref and asking it again at that moment avoids calling through a dangling
  // pointer.
  Ref<FinalTrampoline> self(this);
  follower->MovePath(normalizedScore, [self] {
    if (FinalTrampoline* trampoline = self.Get()) trampoline->OnCharPathEnd();
  });
  if (SFXManager* sfx = SFXManager::Instance.Get())
    for (const SFXManager::SFXClip& clip : bounceSFXs) sfx->PlayClip(clip);
  // windSFX is touched only with playWindSFX on, here and in OnCharPathEnd, so a scene that turns
  // the flag on must also set the speaker.
  if (playWindSFX) windSFX->Play();
  bounceVFX->Play();
  VibrationGate::Vibrate(bounceVibration);
  if (CameraRig* rig = CameraRig::Instance.Get()) rig->ShakeCamera(bounceCameraShake);
}

void FinalTrampoline::OnCharValueChange(float value) {
  // Runs on each progress value from the threshold onwards. With dunkThreshold at 0.8, a value of
  // 0.9 is halfway through the last stretch and gives an animation time of 0.15.
  if (!playedDunkAnimation && value >= dunkThreshold) {
    // The last stretch of the path drives the first 30 % of the dunk.
    const float nt = OrvelUtilities::Remap(value, dunkThreshold, 1.0f, 0.0f, 0.3f);
    // The turn is a timed routine, and starting it stops the one before. Without this latch each
    // physics step would restart it from the rotation reached so far.
    if (!triggeredDunk) {
      triggeredDunk = true;
      RotateCharacterToDunkPose();
    }
    // Scrubbing ties the animation to the path parameter instead of the clock, so it speeds up and
    // slows down with the flight.
    characterAnimator->ScrubState("Dunk", 0, nt);
    if (nt == 1.0f) playedDunkAnimation = true;
  }
  // The exact comparison holds because Bounce assigns the literal 1.0f. The latch keeps later
  // steps from making the dunk camera live again if something else has switched it since.
  if (!dunkVCamPlayed && normalizedScore == 1.0f && value >= dunkVCamThreshold) {
    dunkVCamPlayed = true;
    if (CameraRig* rig = CameraRig::Instance.Get()) rig->SetActiveVirtualCamera(dunkVCam.Get());
  }
}

// Called by the follower in the physics step that completes the path, after it has placed the
// flyer at its resting point. Each manager is optional: without a RoundControl the sounds and
// particles still play.
void FinalTrampoline::OnCharPathEnd() {
  if (RoundControl* round = RoundControl::Current.Get()) round->EndRound(true);
  log::Info("Char DUNKED!");
  if (SFXManager* sfx = SFXManager::Instance.Get())
    for (const SFXManager::SFXClip& clip : dunkSFX) sfx->PlayClip(clip);
  for (const Ref<ParticleEmitter>& effect : dunkVFX)
    if (ParticleEmitter* e = effect.Get()) e->Play();
  if (playWindSFX) windSFX->Stop();
}

// Stopping the earlier turn first keeps two routines from writing the same rotation. The handle is
// kept so that SnapCharacterToDunkTransform can cancel the turn as well.
void FinalTrampoline::RotateCharacterToDunkPose() {
  Stop(rotatingCharacterEnumerator);
  rotatingCharacterEnumerator = Run(C_RotatingCharToDunkPose());
}

Routine FinalTrampoline::C_RotatingCharToDunkPose() {
  const double startTime = clock::Now();
  const double duration = 0.1;
  Transform& character = Flyer().GetTransform();
  const glm::quat from = character.LocalRotation();
  // With lookForward on, the follower would turn the object along the path at each placement and
  // overwrite this blend.
  Follower()->lookForward = false;
  const glm::quat to = glm::quat(glm::radians(glm::vec3(0.0f, 0.0f, -90.0f)));
  while (clock::Now() < startTime + duration) {
    // The loop condition keeps k below 1: 0.05 s into the 0.1 s turn it is 0.5. The assignment
    // after the loop therefore supplies the exact final pose.
    const float k = static_cast<float>((clock::Now() - startTime) / duration);
    character.SetLocalRotation(Nlerp(from, to, k));
    co_await NextFrame{};
  }
  character.SetLocalRotation(to);
}

// Cancelling the turn leaves the character at the rotation reached so far; only its position is
// pinned, in world space.
void FinalTrampoline::SnapCharacterToDunkTransform() {
  Stop(rotatingCharacterEnumerator);
  SplineFollower* follower = Follower();
  follower->StopMovement();
  follower->lookForward = false;
  Flyer().GetTransform().SetPosition(dunkTransform->GetTransform().Position());
}

void FinalTrampoline::DunkBall() {
  OnDunk.Raise();
  if (CameraRig* rig = CameraRig::Instance.Get())
    rig->Blink(dunkBlinkInDuration, dunkBlinkOutDuration, 0.0f, blinkValue);
  // The loose ball is moved before it is activated, so it appears where the character holds its
  // own ball, which is then hidden. The impulse comes last, on the active body, and a positive
  // ballDunkForce pushes it down.
  ballRb->GetTransform().SetPosition(characterBallTransform->GetTransform().Position());
  ballRb->Object().SetActive(true);
  characterBallRenderer->SetActive(false);
  ballRb->AddImpulse(glm::vec3(0.0f, -ballDunkForce, 0.0f));
  VibrationGate::Vibrate(dunkVibration);
  if (CameraRig* rig = CameraRig::Instance.Get()) rig->ShakeCamera(dunkCameraShake);
}

float FinalTrampoline::GetNormalizedScore(float _score) const {
  // With targetScore 200, a score of 50 gives 0.25 and a score of 250 is clamped to 1.
  return OrvelUtilities::Remap(std::clamp(_score, 0.0f, targetScore), 0.0f, targetScore, 0.0f, 1.0f);
}

float FinalTrampoline::GetRemappedFakeScore(float _score) const {
  // Continuing with maxFakeScore 80, the share 0.25 is shown as 20.
  return OrvelUtilities::Remap(GetNormalizedScore(_score), 0.0f, 1.0f, 0.0f, maxFakeScore);
}

}  // namespace sky
