// The last trampoline of a level: launches the character along its flight
// path into the basket, drives the dunk towards the end of the path and
// wins the round when the path ends.
#pragma once

#include <cstdint>
#include <vector>

#include "feedback/sfx_manager.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/cameras.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class Bouncer_V3;
class CustomTrigger;
class FlagBar;
class Player;
class SplineFollower;

class FinalTrampoline : public Component {
 public:
  // --- scene data
  Ref<FlagBar> flag;
  Ref<CustomTrigger> trigger;
  // The character; its object carries the follower used for the flight.
  Ref<Player> player;
  // In a level played with a thrown ball: the ball, flown instead of the
  // character (set one of the two).
  Ref<Bouncer_V3> ball;
  // Final score of a flight and the top of the score mapping.
  float targetScore = 100.0f;
  // Displayed metres at the end of the path.
  float maxFakeScore = 100.0f;
  Ref<PartAnimator> characterAnimator;
  // Path parameter from which the dunk pose and animation start; below 1.
  float dunkThreshold = 0.8f;
  Ref<SceneObject> dunkTransform;
  Ref<Body> ballRb;
  Ref<SceneObject> characterBallTransform;
  Ref<SceneObject> characterBallRenderer;
  float ballDunkForce = 0.0f;
  std::vector<SFXManager::SFXClip> dunkSFX;
  std::vector<Ref<ParticleEmitter>> dunkVFX;
  float dunkCameraShake = 0.0f;
  int64_t dunkVibration = 0;
  // The virtual camera made live near the end of the flight.
  Ref<VirtualCamera> dunkVCam;
  float dunkVCamThreshold = 0.8f;
  float dunkBlinkInDuration = 0.025f;
  float dunkBlinkOutDuration = 0.1f;
  float blinkValue = 0.6f;
  std::vector<SFXManager::SFXClip> bounceSFXs;
  bool playWindSFX = false;
  Ref<Speaker> windSFX;
  Ref<ParticleEmitter> bounceVFX;
  float bounceCameraShake = 0.0f;
  int64_t bounceVibration = 0;
  Event<> OnTrampolineBounce;
  Event<> OnDunk;

  // --- run-time state
  float finalScore = 0.0f;
  float normalizedScore = 0.0f;
  bool playedDunkAnimation = false;
  RoutineHandle rotatingCharacterEnumerator;
  bool triggeredDunk = false;
  bool dunkVCamPlayed = false;

  // Takes the character off its own motion and launches the flight.
  void Bounce();
  void OnEnter(Collider* other);
  void OnCharValueChange(float value);
  void OnCharPathEnd();
  void RotateCharacterToDunkPose();
  // Offered to scene wiring: pins the character on the dunk position.
  void SnapCharacterToDunkTransform();
  // Offered to scene wiring: lets the loose ball drop through the hoop.
  void DunkBall();

  float GetFinalScore() const { return finalScore; }
  float GetNormalizedScore() const { return normalizedScore; }
  float GetMaxFakeScore() const { return maxFakeScore; }
  // _score clamped to [0, targetScore], as a share of targetScore.
  float GetNormalizedScore(float _score) const;
  // The normalised score on the display scale [0, maxFakeScore].
  float GetRemappedFakeScore(float _score) const;

  void OnBegin() override;
  void OnDisabled() override;

  static void Describe(Schema<FinalTrampoline>& s);

 private:
  Routine C_RotatingCharToDunkPose();
  SplineFollower* Follower() const;
  // The flown object: the character, or the ball.
  SceneObject& Flyer() const;

  bool listening_ = false;
};

}  // namespace sky
