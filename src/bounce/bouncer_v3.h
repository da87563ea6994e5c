// The thrown ball's bouncer: released from the thrower's hand, it bounces
// frame by frame with the character's slam window and streak, drives its
// animator by triggers, shakes the camera by the streak and can be launched
// sideways by directed trampolines.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "feedback/sfx_manager.h"
#include "platform/animation.h"
#include "platform/cameras.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class UpgradesManager;

class Bouncer_V3 : public Component {
 public:
  // One streak value's effects: camera shake gain, trail group, slam
  // landing effect, sound and vibration.
  struct Multiplier {
    int multiplier = 0;
    float cameraShakePower = 0.0f;
    Ref<SceneObject> vfxParent;
    Ref<ParticleEmitter> groundSlamVFX;
    SFXManager::SFXClip groundSlamSFX;
    int64_t vibrationOnSlam = 30;

    static void Describe(Schema<Multiplier>& s);
  };

  // --- scene data
  std::vector<Ref<SceneObject>> groundPlanes;
  float forwardDistance = 6.0f;
  float forwardSpeed = 25.0f;
  Ref<SceneObject> tapHelper;
  LayerMask groundLayer;
  LayerMask killerLayer;
  float gravityPower = 40.0f;
  float bouncePower = 14.0f;
  float slamPower = 120.0f;
  Ref<PartAnimator> animatorController;
  std::vector<Multiplier> multipliers;
  float bouncePowerIncrement = 1.0f;
  float multiplierHeight = 1.0f;
  Ref<UIText> multiplierText;
  Ref<ParticleEmitter> deathVFX;
  SFXManager::SFXClip deathSFX;
  SFXManager::SFXClip dribbleSFX;
  int64_t deathVibration = 30;
  Event<> OnGroundNormalTouch;
  Event<> OnGroundSlam;
  Event<> OnDeath;
  // The live view's shake listener; its gain follows the streak.
  Ref<ShakeListener> impulseListner;
  Ref<PartAnimator> startingCharacterAnimator;
  // The ball in the thrower's hand, shown until the release.
  Ref<SceneObject> characterBallRenderer;
  // Where the ball is at the release; the bouncer starts there.
  Ref<SceneObject> characterBallTransform;
  // The bouncer's own ball, hidden until the release.
  Ref<ShapeModel> mainBallMesh;

  // --- run-time state
  int currentMultiplier = 1;
  int curActiveMultiplier = 0;               // index into multipliers
  std::map<int, int> multipliersDictionary;  // multiplier value -> index
  glm::vec3 motionDirection{0.0f};
  float myRadius = 0.5f;
  glm::vec3 lastPosition{0.0f};
  bool slammed = false;
  float curMaxHeight = 0.0f;
  float curBouncePower = 0.0f;
  bool goingUp = false;
  bool lostStreak = false;
  bool controllable = true;
  bool canSlam = false;
  bool trampolineHit = false;
  RoutineHandle jumpingForwardEnumerator;
  Ref<UpgradesManager> upgradesManager;
  bool canMove = false;
  bool isDead = false;
  // The last animator trigger sent; empty before the first.
  std::string curTrigger;
  bool playedUpAnimation = false;
  bool roundStarted = false;
  Ref<Body> rb;

  // --- operations
  // The release, wired to the thrower's animation.
  void StartBouncing();
  void SetMovement(bool value) { canMove = value; }
  void Die();
  float GetCurBouncePower() const { return curBouncePower; }
  int GetCurMultiplier() const { return currentMultiplier; }
  float GetGravity() const { return gravityPower; }
  float GetCurrentJumpHeight() const;
  // Sends the trigger unless it was the last one sent.
  void SetAnimationTrigger(const std::string& trigger);
  void JumpForward();
  void ReplacePlanes();
  void OnRoundStart();
  // Hides the tap hint (the final flight takes the ball over).
  void DisableMultiplierHint();

  // The streak.
  void IncreaseMultiplier();
  void LoseMultiplier();
  void SetTrail();
  const Multiplier* ActiveMultiplier() const;
  // The highest streak reached this round (for the round summary).
  int HighestMultiplier() const { return highestMultiplier_; }

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<Bouncer_V3>& s);

 private:
  Routine C_JumpingForward();
  bool InSlamWindow(float y) const { return y >= curMaxHeight - multiplierHeight; }
  void UpdateTapHint(float y);
  void CheckUpAnimation();
  void HandleTap(float y);
  bool LandingTest(CastHit& hit) const;
  void LandingStart(const CastHit& hit);
  void SurfaceResponse(const CastHit& hit, bool slam);
  void SlamLanding(const CastHit& hit);
  void NormalLanding(const CastHit& hit);
  bool HazardAhead(const glm::vec3& from);
  float RestingBouncePower() const;
  void SetLabel(const std::string& text);

  int highestMultiplier_ = 1;
};

}  // namespace sky
