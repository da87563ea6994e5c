// The bouncing character: its own gravity, line-cast landings, the slam
// window and the multiplier streak, forward jumps, hazards and death.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "feedback/sfx_manager.h"
#include "platform/animation.h"
#include "platform/particles.h"
#include "platform/physics.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

// Holds the bouncing character's tuning and run-time state, and the calls that change them. A gain
// or loss in the streak moves currentMultiplier, adjusts curBouncePower with it and then has
// SetTrail switch to the matching Multiplier entry. Die works once per character: it hands the
// pose to the ragdoll, raises OnDeath and finally deactivates this object.
class Ragdoll;
class Trampoline;

class Player : public Component {
 public:
  // One streak value's effects: trail group, landing effect, sound and
  // vibration.
  struct Multiplier {
    int multiplier = 0;
    Ref<SceneObject> vfxParent;
    Ref<ParticleEmitter> groundSlamVFX;
    SFXManager::SFXClip groundSlamSFX;
    int64_t slamVibration = 30;

    static void Describe(Schema<Multiplier>& s);
  };

  // --- scene data
  float groundDetectionHeight = 0.5f;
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
  Ref<UIText> multiplierText;
  float multiplierHeight = 1.0f;
  Ref<ParticleEmitter> deathVFX;
  SFXManager::SFXClip deathSFX;
  int64_t deathVibration = 30;
  // Die unparents it before switching this object off, so the thrown body does not vanish together
  // with the character.
  Ref<Ragdoll> ragdoll;
  float ragdollDeathForce = 10.0f;
  SFXManager::SFXClip dribbleSFX;
  Colour rightMulitplierColor{0.3f, 1.0f, 0.4f, 1.0f};
  Colour wrongMulitplierColor{1.0f, 0.25f, 0.2f, 1.0f};
  float multiplierColorLerpDuration = 0.1f;
  Event<> OnGroundNormalTouch;
  Event<> OnGroundSlam;
  Event<> OnDeath;

  // --- run-time state
  int currentMultiplier = 1;
  int curActiveMultiplier = 0;  // index into multipliers
  // Needed because a streak value is not a list position: the entry for x3 may sit at index 0.
  std::map<int, int> multipliersDictionary;  // multiplier value -> index
  RoutineHandle coloringTextEnumerator;
  Colour defaultMulitplierColor{1.0f};
  glm::vec3 motionDirection{0.0f};
  float myRadius = 0.5f;
  glm::vec3 lastPosition{0.0f};
  bool slammed = false;
  float curMaxHeight = 0.0f;
  // Follows the streak: from 14, two gains at an increment of 1 give 16, one loss gives 15, and
  // the loss that reaches x1 sets it to bouncePower itself.
  float curBouncePower = 0.0f;
  bool goingUp = false;
  bool lostStreak = false;
  bool controllable = true;
  bool canSlam = false;
  bool canMoveForward = true;
  bool trampolineHit = false;
  Ref<Trampoline> curHitTrampoline;
  float curTrampolineJumpHeight = 0.0f;
  RoutineHandle jumpingForwardEnumerator;
  bool canMove = false;
  // Set before OnDeath is raised, so a listener that calls Die again returns at once.
  bool isDead = false;
  bool tapped = false;
  bool tapTutorialCleared = false;
  int tutorialTapSteps = 0;
  bool timeFreezed = false;
  bool canFreeze = false;
  bool tutorialCanTap = false;

  // --- operations
  void SetMovement(bool value) { canMove = value; }
  void DisableMultiplierHint();
  int GetCurMultiplier() const { return currentMultiplier; }
  // ragdollForce counts only when overrideForce is true; otherwise ragdollDeathForce is used. With
  // the default 10, a direction of (0, 2, 0) gives each body an impulse of (0, 20, 0). Passing
  // false for fail leaves the round running.
  void Die(glm::vec3 ragdollForceDirection, bool fail, float ragdollForce = 0.0f, bool overrideForce = false);
  void JumpForward();
  float GetCurrentJumpHeight() const;
  void RegisterCurrentTrampolineJumpHeight(float power);
  float GetGroundHeight() const;
  void ReplacePlanes();
  void OnRoundStart();

  // The streak.
  void IncreaseMultiplier();
  void LoseMultiplier();
  void SetTrail();
  void ColorText(bool correct);
  const Multiplier* ActiveMultiplier() const;

  // The highest streak reached this round (for the round summary).
  int HighestMultiplier() const { return highestMultiplier_; }

  void OnBegin() override;
  void OnFrame() override;
  void OnPhysicsStep() override;

  static void Describe(Schema<Player>& s);

 private:
  Routine C_JumpingForward();
  Routine C_ColoringMultiplierText(bool correct);
  // With curMaxHeight 5 and multiplierHeight 1 the window opens at y = 4, that height included,
  // and has no upper limit.
  bool InSlamWindow(float y) const { return y >= curMaxHeight - multiplierHeight; }
  void UpdateTapHint(float y);
  bool LandingTest(CastHit& hit) const;
  void LandingStart(const CastHit& hit);
  void LandingEffect(const CastHit& hit);
  void SurfaceResponse(const CastHit& hit);
  void SlamLanding(const CastHit& hit);
  void NormalLanding(const CastHit& hit);
  void ScrubAnimation(float y);
  void HandleTap();
  void PlaySound(const SFXManager::SFXClip& clip) const;
  void SetLabel(const std::string& text);

  // Gains raise it and losses leave it alone: a streak of 1, 2, 3, 2 still reports 3.
  int highestMultiplier_ = 1;
  bool roundStarted_ = false;
};

}  // namespace sky
