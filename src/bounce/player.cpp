// The bouncing character's bounce, taps, landings and forward jumps.
#include "bounce/player.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "bounce/bounce_rules.h"
#include "bounce/ragdoll.h"
#include "bounce/trampoline.h"
#include "economy/collectibles_manager.h"
#include "economy/upgrades_manager.h"
#include "feedback/vibration_gate.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/store.h"
#include "platform/time.h"
#include "platform/world.h"
#include "util/level_control.h"
#include "util/orvel_utilities.h"
#include "util/player_pref_keys.h"
#include "util/round_control.h"

namespace sky {

// Moves a bouncing character in physics steps, while taps are read per frame and left in tapped
// and slammed for the next step. OnRoundStart sets the bounce power and frees the movement. Each
// step then moves the character, settles a tap's streak change, applies gravity or the slam pull
// and tests for ground; a landing picks the next launch and allows slamming again. Forward jumps
// run beside this as a routine that advances x. In tutorial levels the clock stops at the hint
// until the player taps.
SKY_COMPONENT(Player)

void Player::Multiplier::Describe(Schema<Multiplier>& s) {
  s.Field("multiplier", &Multiplier::multiplier);
  s.Field("vfxParent", &Multiplier::vfxParent);
  s.Field("groundSlamVFX", &Multiplier::groundSlamVFX);
  s.Field("groundSlamSFX", &Multiplier::groundSlamSFX);
  s.Field("slamVibration", &Multiplier::slamVibration);
}

void Player::Describe(Schema<Player>& s) {
  s.Field("groundDetectionHeight", &Player::groundDetectionHeight).NonNegative();
  s.Field("groundPlanes", &Player::groundPlanes);
  s.Field("forwardDistance", &Player::forwardDistance).NonNegative();
  // At 0 the forward jump would never reach its end point.
  s.Field("forwardSpeed", &Player::forwardSpeed).Positive();
  s.Field("tapHelper", &Player::tapHelper);
  s.Field("groundLayer", &Player::groundLayer);
  s.Field("killerLayer", &Player::killerLayer);
  s.Field("gravityPower", &Player::gravityPower).Positive();
  s.Field("bouncePower", &Player::bouncePower);
  s.Field("slamPower", &Player::slamPower);
  s.Field("animatorController", &Player::animatorController);
  s.Field("multipliers", &Player::multipliers).MinCount(1);
  s.Field("bouncePowerIncrement", &Player::bouncePowerIncrement);
  s.Field("multiplierText", &Player::multiplierText);
  s.Field("multiplierHeight", &Player::multiplierHeight);
  s.Field("deathVFX", &Player::deathVFX);
  s.Field("deathSFX", &Player::deathSFX);
  s.Field("deathVibration", &Player::deathVibration);
  s.Field("ragdoll", &Player::ragdoll);
  s.Field("ragdollDeathForce", &Player::ragdollDeathForce);
  s.Field("dribbleSFX", &Player::dribbleSFX);
  s.Field("rightMulitplierColor", &Player::rightMulitplierColor);
  s.Field("wrongMulitplierColor", &Player::wrongMulitplierColor);
  s.Field("multiplierColorLerpDuration", &Player::multiplierColorLerpDuration).NonNegative();
  s.Field("OnGroundNormalTouch", &Player::OnGroundNormalTouch);
  s.Field("OnGroundSlam", &Player::OnGroundSlam);
  s.Field("OnDeath", &Player::OnDeath);
  s.Validate([](const Player& p, const auto& report) { bounce::ReportRepeatedStreakValues(p.multipliers, report); });
  s.Method("SetMovement", &Player::SetMovement);
  s.Method("DisableMultiplierHint", &Player::DisableMultiplierHint);
  s.Method("JumpForward", &Player::JumpForward);
  s.Command("ReplacePlanes", &Player::ReplacePlanes);
}

// ---------------------------------------------------------------- start

void Player::OnBegin() {
  if (UIText* label = multiplierText.Get()) defaultMulitplierColor = label->colour;
  canMove = false;
  canMoveForward = true;
  if (RoundControl* round = RoundControl::Current.Get()) round->OnRoundStart.Add(this, &Player::OnRoundStart);
  controllable = true;
  bounce::IndexStreakEntries(multipliers, multipliersDictionary);
  curActiveMultiplier = 0;
  curBouncePower = bouncePower;
  myRadius = 0.5f * GetTransform().LocalScale().x;
  lastPosition = GetTransform().Position();
  SetTrail();
  // A stored 1 skips the guided taps; HandleTap writes it after the third one.
  tapTutorialCleared = store::GetInt(PlayerPrefKeys::TapTutorial, 0) > 0;
}

void Player::OnRoundStart() {
  // A bought jump step replaces the authored bounce power.
  if (const UpgradesManager* upgrades = UpgradesManager::Instance.Get())
    if (const UpgradesManager::Upgrade* jump = upgrades->GetCurrentJumpUpgrade()) bouncePower = jump->upgradeValue;
  curBouncePower = bouncePower;
  // Needs the final curBouncePower, and gives the rising animation a top to scale to before the
  // first landing.
  curMaxHeight = GetCurrentJumpHeight();
  canMove = true;
  roundStarted_ = true;
  JumpForward();
}

// ---------------------------------------------------------------- queries

float Player::GetCurrentJumpHeight() const {
  return bounce::JumpTop(curBouncePower, gravityPower, GetTransform().Position().y);
}

// Measures from the present height, so LandingStart has to place the character first.
// ScrubAnimation takes the result as the start of a fall after a trampoline.
void Player::RegisterCurrentTrampolineJumpHeight(float power) {
  curTrampolineJumpHeight = bounce::JumpTop(power, gravityPower, GetTransform().Position().y);
}

// Searches 1000 units straight down. Over a gap it answers 0, which ScrubAnimation then takes as
// the ground level.
float Player::GetGroundHeight() const {
  const auto hit = physics::RayCast(GetTransform().Position(), {0.0f, -1.0f, 0.0f}, 1000.0f, groundLayer);
  return hit ? hit->point.y : 0.0f;
}

void Player::DisableMultiplierHint() {
  if (SceneObject* hint = tapHelper.Get()) hint->SetActive(false);
}

// ---------------------------------------------------------------- input

void Player::OnFrame() {
  // The tutorial tap has to be heard here, because handling it is what sets the stopped clock
  // running again.
  if (GetInput().PressBegan()) HandleTap();
}

// In a tutorial level, three guided taps come before the ordinary path. A guided tap needs the
// hint showing and tutorialCanTap set, and skips the canSlam, canMoveForward and controllable
// checks. The tap that takes tutorialTapSteps from 2 to 3 stores the progress, and later taps use
// the ordinary path.
void Player::HandleTap() {
  const LevelControl* levels = LevelControl::Current.Get();
  if (levels && levels->IsTutorialLevel() && !tapTutorialCleared) {
    SceneObject* hint = tapHelper.Get();
    if (!tutorialCanTap || !hint || !hint->ActiveInHierarchy() || tutorialTapSteps > 2) return;
    tutorialCanTap = false;
    hint->SetActive(false);
    ++tutorialTapSteps;
    clock::SetScale(1.0f);
    timeFreezed = false;
    if (tutorialTapSteps >= 3) {
      tapTutorialCleared = true;
      store::SetInt(PlayerPrefKeys::TapTutorial, 1);
    }
    tapped = true;
    slammed = true;
    canSlam = false;
    return;
  }
  if (canMoveForward && canSlam && controllable) {
    tapped = true;
    slammed = true;
    canSlam = false;
  }
}

// ---------------------------------------------------------------- physics step

void Player::OnPhysicsStep() {
  if (!canMove || isDead) return;
  Transform& t = GetTransform();
  const float dt = kPhysicsStep;

  t.SetPosition(t.Position() + motionDirection * dt);
  UpdateTapHint(t.Position().y);
  goingUp = !(t.Position().y < lastPosition.y);

  // Settles the tap at this step's height, before slammed picks the branch below. Clearing tapped
  // keeps one press from counting in two steps.
  if (tapped) {
    JumpForward();
    if (InSlamWindow(t.Position().y)) {
      IncreaseMultiplier();
    } else {
      LoseMultiplier();
    }
    tapped = false;
  }

  CastHit hit;
  if (slammed) {
    motionDirection.y -= slamPower * dt;
    if (LandingTest(hit)) SlamLanding(hit);
  } else {
    motionDirection.y -= gravityPower * dt;
    // A fall that leaves the window without a slam costs streak. Trampoline bounces are exempt,
    // and lostStreak, cleared on landing, blocks the check.
    if (!lostStreak && !goingUp && !trampolineHit && !InSlamWindow(t.Position().y)) LoseMultiplier();
    if (LandingTest(hit)) NormalLanding(hit);
  }

  // Has to come before lastPosition is updated, since it compares the two heights to tell falling
  // from rising.
  ScrubAnimation(t.Position().y);
  lastPosition = t.Position();
}

// Outside tutorial levels the hint just follows the window. In a tutorial, entering the window
// stops the clock, and canFreeze holds off another stop until the next landing.
void Player::UpdateTapHint(float y) {
  SceneObject* hint = tapHelper.Get();
  if (!hint) return;
  const LevelControl* levels = LevelControl::Current.Get();
  if (!levels || !levels->IsTutorialLevel()) {
    hint->SetActive(InSlamWindow(y));
    return;
  }
  if (tapTutorialCleared || tutorialTapSteps > 2 || timeFreezed || !canFreeze) return;
  if (!InSlamWindow(y)) return;
  tutorialCanTap = true;
  timeFreezed = true;
  canFreeze = false;
  hint->SetActive(true);
  clock::SetScale(0.0f);
}

// Sweeps from the previous position to groundDetectionHeight below the present one, so a fast slam
// cannot skip over the ground between two steps.
bool Player::LandingTest(CastHit& hit) const {
  const glm::vec3 p = GetTransform().Position();
  const auto found = physics::LineCast(lastPosition, {p.x, p.y - groundDetectionHeight, p.z}, groundLayer);
  if (!found) return false;
  hit = *found;
  return true;
}

// Uses the same offset as LandingTest: with groundDetectionHeight 0.9 and ground at 2, the
// character stands at 2.9. Any lower, and the next step's sweep could still touch the ground while
// rising.
void Player::LandingStart(const CastHit& hit) {
  canFreeze = true;
  slammed = false;
  motionDirection.y = curBouncePower;
  Transform& t = GetTransform();
  const glm::vec3 p = t.Position();
  t.SetPosition({p.x, hit.point.y + groundDetectionHeight, p.z});
}

void Player::LandingEffect(const CastHit& hit) {
  const Multiplier* active = ActiveMultiplier();
  ParticleEmitter* effect = active ? active->groundSlamVFX.Get() : nullptr;
  if (!effect) return;
  effect->PlayDetachedAt(hit.point + glm::vec3(0.0f, 0.05f, 0.0f));
}

// Picks the launch speed by surface: with curBouncePower 16 and trampoline power 10 it is 26, or
// 10 when the trampoline overrides. A trampoline leaves curMaxHeight alone; plain ground
// recomputes it and clears sideways speed.
void Player::SurfaceResponse(const CastHit& hit) {
  Trampoline* trampoline = hit.collider ? hit.Object().Get<Trampoline>() : nullptr;
  if (trampoline) {
    trampolineHit = true;
    curHitTrampoline = trampoline;
    controllable = trampoline->Controllable();
    const float p = trampoline->OverridePower() ? trampoline->Power() : curBouncePower + trampoline->Power();
    RegisterCurrentTrampolineJumpHeight(p);
    motionDirection.y = p;
    return;
  }
  trampolineHit = false;
  curHitTrampoline = nullptr;
  controllable = true;
  motionDirection = {0.0f, curBouncePower, 0.0f};
  curMaxHeight = GetCurrentJumpHeight();
}

// LandingStart goes first because SurfaceResponse measures jump heights from the corrected
// position. An entry without clips falls back to the dribble sound.
void Player::SlamLanding(const CastHit& hit) {
  LandingStart(hit);
  LandingEffect(hit);
  OnGroundSlam.Raise();
  lostStreak = false;
  SurfaceResponse(hit);
  canSlam = true;
  const Multiplier* active = ActiveMultiplier();
  PlaySound(active && !active->groundSlamSFX.clips.empty() ? active->groundSlamSFX : dribbleSFX);
  VibrationGate::Vibrate(active ? active->slamVibration : 0);
}

void Player::NormalLanding(const CastHit& hit) {
  LandingStart(hit);
  OnGroundNormalTouch.Raise();
  lostStreak = false;
  LandingEffect(hit);
  SurfaceResponse(hit);
  canSlam = true;
  PlaySound(dribbleSFX);
}

// Poses the animation by height instead of time: falling from top 5 to ground 1, height 3 is
// halfway, so "GoingDown" stands at 0.5.
void Player::ScrubAnimation(float y) {
  PartAnimator* animator = animatorController.Get();
  const bool descending = y < lastPosition.y;
  const float ground = GetGroundHeight();
  if (descending) {
    const float top = curHitTrampoline ? curTrampolineJumpHeight : curMaxHeight;
    if (animator) animator->ScrubState("GoingDown", 0, OrvelUtilities::Remap(y, top, ground, 0.0f, 1.0f));
  } else if (animator) {
    animator->ScrubState("GoingUp", 0, OrvelUtilities::Remap(y, ground, curMaxHeight, 0.0f, 1.0f));
  }
}

void Player::PlaySound(const SFXManager::SFXClip& clip) const { bounce::PlaySfx(clip); }

// ---------------------------------------------------------------- forward jump

void Player::JumpForward() {
  if (CollectiblesManager* cash = CollectiblesManager::Instance.Get()) cash->PerJumpCashCollected();
  // A jump still running loses its remaining distance: begun at 0 for 6 and replaced at 2, it ends
  // at 8, not 12.
  Stop(jumpingForwardEnumerator);
  jumpingForwardEnumerator = Run(C_JumpingForward());
}

// canMoveForward stays false until the end point is reached, which holds off ordinary taps during
// the jump.
Routine Player::C_JumpingForward() {
  canMoveForward = false;
  Transform& t = GetTransform();
  const float endX = t.Position().x + forwardDistance;
  const glm::vec3 stepVelocity(forwardSpeed, 0.0f, 0.0f);
  while (t.Position().x < endX) {
    // The final flight takes over the character: stop pushing it then.
    if (!canMove || isDead) co_return;
    t.SetPosition(t.Position() + stepVelocity * kPhysicsStep);
    const glm::vec3 p = t.Position();
    // Looks one radius ahead after the move. A hazard face with normal (-1, 0, 0) gives Die the
    // direction (-1, -1, 0), back and down.
    if (const auto hit = physics::LineCast(p, p + glm::vec3(myRadius, 0.0f, 0.0f), killerLayer)) {
      Die(hit->normal + glm::vec3(0.0f, -1.0f, 0.0f), true, 0.0f, false);
      co_return;
    }
    co_await NextPhysicsStep{};
  }
  const glm::vec3 p = t.Position();
  // The last step may overshoot: from 0, half-unit steps toward 6.2 reach 6.5, and this pulls x
  // back so the jump covers forwardDistance exactly.
  t.SetPosition({endX, p.y, p.z});
  canMoveForward = true;
}

// ---------------------------------------------------------------- editing

void Player::ReplacePlanes() {
  // The size is tested first, so a shorter list is never indexed out of range.
  if (groundPlanes.size() < 2 || !groundPlanes[0] || !groundPlanes[1]) {
    log::Error("ReplacePlanes on \"{}\": expected at least two ground tiles", Object().name);
    return;
  }
  // The signed spacing: tiles follow each other along +x.
  const float spacing =
      groundPlanes[1]->GetTransform().LocalPosition().x - groundPlanes[0]->GetTransform().LocalPosition().x;
  bounce::LayTilesAlongX(groundPlanes, spacing, Object().name);
}

}  // namespace sky
