// The thrown ball's start, release, frame-by-frame bounce, taps and
// landings.
#include "bounce/bouncer_v3.h"

#include "bounce/bounce_rules.h"
#include "bounce/trampoline.h"
#include "economy/upgrades_manager.h"
#include "feedback/vibration_gate.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/time.h"
#include "util/round_control.h"

namespace sky {

// Moves a thrown ball frame by frame, after keeping it hidden and still until StartBouncing places
// it at the thrower's hand. OnFrame moves it by motionDirection, judges a tap by height, adds
// gravity or the slam pull, then sweeps from lastPosition for ground. A landing rewrites
// motionDirection from the surface it met and allows the next slam. The streak changes
// curBouncePower, while curMaxHeight, taken at plain landings, fixes the height band in which a
// tap gains streak. The expected order is OnBegin, OnRoundStart, StartBouncing.
SKY_COMPONENT(Bouncer_V3)

void Bouncer_V3::Multiplier::Describe(Schema<Multiplier>& s) {
  s.Field("multiplier", &Multiplier::multiplier);
  s.Field("cameraShakePower", &Multiplier::cameraShakePower);
  s.Field("vfxParent", &Multiplier::vfxParent);
  s.Field("groundSlamVFX", &Multiplier::groundSlamVFX);
  s.Field("groundSlamSFX", &Multiplier::groundSlamSFX);
  s.Field("vibrationOnSlam", &Multiplier::vibrationOnSlam);
}

void Bouncer_V3::Describe(Schema<Bouncer_V3>& s) {
  s.Field("groundPlanes", &Bouncer_V3::groundPlanes);
  s.Field("forwardDistance", &Bouncer_V3::forwardDistance).NonNegative();
  // A forward jump at speed 0 would never end.
  s.Field("forwardSpeed", &Bouncer_V3::forwardSpeed).Positive();
  s.Field("tapHelper", &Bouncer_V3::tapHelper);
  s.Field("groundLayer", &Bouncer_V3::groundLayer);
  s.Field("killerLayer", &Bouncer_V3::killerLayer);
  // The predicted top of a bounce divides by it.
  s.Field("gravityPower", &Bouncer_V3::gravityPower).Positive();
  s.Field("bouncePower", &Bouncer_V3::bouncePower);
  s.Field("slamPower", &Bouncer_V3::slamPower);
  s.Field("animatorController", &Bouncer_V3::animatorController);
  s.Field("multipliers", &Bouncer_V3::multipliers).MinCount(1);
  s.Field("bouncePowerIncrement", &Bouncer_V3::bouncePowerIncrement);
  s.Field("multiplierHeight", &Bouncer_V3::multiplierHeight);
  s.Field("multiplierText", &Bouncer_V3::multiplierText);
  s.Field("deathVFX", &Bouncer_V3::deathVFX);
  s.Field("deathSFX", &Bouncer_V3::deathSFX);
  s.Field("dribbleSFX", &Bouncer_V3::dribbleSFX);
  s.Field("deathVibration", &Bouncer_V3::deathVibration);
  s.Field("OnGroundNormalTouch", &Bouncer_V3::OnGroundNormalTouch);
  s.Field("OnGroundSlam", &Bouncer_V3::OnGroundSlam);
  s.Field("OnDeath", &Bouncer_V3::OnDeath);
  s.Field("impulseListner", &Bouncer_V3::impulseListner);
  s.Field("startingCharacterAnimator", &Bouncer_V3::startingCharacterAnimator);
  s.Field("characterBallRenderer", &Bouncer_V3::characterBallRenderer);
  s.Field("characterBallTransform", &Bouncer_V3::characterBallTransform);
  s.Field("mainBallMesh", &Bouncer_V3::mainBallMesh);
  // multipliersDictionary holds one index per streak value, so two entries with the same value
  // could not both be found.
  s.Validate([](const Bouncer_V3& b, const auto& report) { bounce::ReportRepeatedStreakValues(b.multipliers, report); });
  s.Method("StartBouncing", &Bouncer_V3::StartBouncing);
  s.Method("SetMovement", &Bouncer_V3::SetMovement);
  s.Method("Die", &Bouncer_V3::Die);
  s.Method("DisableMultiplierHint", &Bouncer_V3::DisableMultiplierHint);
  s.Command("ReplacePlanes", &Bouncer_V3::ReplacePlanes);
}

// ---------------------------------------------------------------- start

void Bouncer_V3::OnBegin() {
  // References are resolved after the checks run, so missing ones are
  // reported here; the bounce itself goes on without them.
  if (!tapHelper) log::Error("Bouncer_V3 on \"{}\": tapHelper is not set, so no tap hint shows", Object().name);
  if (!impulseListner)
    log::Error("Bouncer_V3 on \"{}\": impulseListner is not set, so the streak does not shake the camera",
               Object().name);
  canMove = false;
  if (ShapeModel* mesh = mainBallMesh.Get()) mesh->Hide();
  if (SceneObject* held = characterBallRenderer.Get()) held->SetActive(true);
  rb = Object().Get<Body>();
  upgradesManager = UpgradesManager::Instance;
  if (RoundControl* round = RoundControl::Current.Get()) {
    round->OnRoundStart.Add(this, &Bouncer_V3::OnRoundStart);
  } else {
    log::Error("Bouncer_V3 on \"{}\": the scene has no RoundManager, so no round starts the throw", Object().name);
  }
  roundStarted = false;
  controllable = true;
  // SetTrail below works from this index and curActiveMultiplier, so both have to be ready before
  // it runs.
  bounce::IndexStreakEntries(multipliers, multipliersDictionary);
  curActiveMultiplier = 0;
  curMaxHeight = 0.0f;
  curBouncePower = bouncePower;
  myRadius = 0.5f * GetTransform().LocalScale().x;
  lastPosition = GetTransform().Position();
  SetTrail();
}

float Bouncer_V3::RestingBouncePower() const {
  // A bought jump step stands in for the authored power, which is kept.
  if (const UpgradesManager* upgrades = upgradesManager.Get())
    if (const UpgradesManager::Upgrade* jump = upgrades->GetCurrentJumpUpgrade()) return jump->upgradeValue;
  return bouncePower;
}

// Starts the throw, not the ball: movement waits for StartBouncing, and taps also wait for the
// first landing to set canSlam.
void Bouncer_V3::OnRoundStart() {
  curBouncePower = RestingBouncePower();
  if (PartAnimator* thrower = startingCharacterAnimator.Get()) thrower->ArmTrigger("Throw");
  roundStarted = true;
}

void Bouncer_V3::StartBouncing() {
  if (SceneObject* held = characterBallRenderer.Get()) held->SetActive(false);
  if (const SceneObject* hand = characterBallTransform.Get())
    GetTransform().SetPosition(hand->GetTransform().Position());
  // The first landing test sweeps from the hand: the path from where the
  // hidden ball waited was never travelled.
  lastPosition = GetTransform().Position();
  if (ShapeModel* mesh = mainBallMesh.Get()) mesh->Show();
  // Set before the jump, because the forward jump's loop quits when it finds canMove false.
  canMove = true;
  JumpForward();
}

// ---------------------------------------------------------------- queries

float Bouncer_V3::GetCurrentJumpHeight() const {
  // Counts from the ball's present height, so it gives the top of a bounce only when asked at the
  // launch, as SurfaceResponse does.
  return bounce::JumpTop(curBouncePower, gravityPower, GetTransform().Position().y);
}

void Bouncer_V3::SetAnimationTrigger(const std::string& trigger) {
  if (trigger == curTrigger) return;
  curTrigger = trigger;
  if (PartAnimator* animator = animatorController.Get()) animator->ArmTrigger(trigger);
}

void Bouncer_V3::DisableMultiplierHint() {
  if (SceneObject* hint = tapHelper.Get()) hint->SetActive(false);
}

// ---------------------------------------------------------------- frame

void Bouncer_V3::OnFrame() {
  if (!canMove || isDead) return;
  Transform& t = GetTransform();
  const float dt = clock::FrameDelta();

  t.SetPosition(t.Position() + motionDirection * dt);
  UpdateTapHint(t.Position().y);
  // An unchanged height counts as rising, so a release from rest does not count as falling on its
  // first frame.
  goingUp = t.Position().y >= lastPosition.y;
  CheckUpAnimation();
  HandleTap(t.Position().y);
  // A hazard met by the tap's forward jump ends the bounce at once.
  if (isDead) return;

  CastHit hit;
  // A tap handled above already gets the slam pull this frame. The pull adds to the current speed
  // instead of replacing it: rising at 12 with slamPower 120, the ball still climbs for about 0.1
  // seconds.
  if (slammed) {
    CheckUpAnimation();
    motionDirection.y -= slamPower * dt;
    if (LandingTest(hit)) SlamLanding(hit);
  } else {
    // Falling out of the band without a slam costs one streak step: with curMaxHeight 5 and
    // multiplierHeight 1, that happens below 4. lostStreak stops a repeat on later frames.
    // Trampoline bounces are exempt; curMaxHeight still holds the top of the last plain bounce
    // then.
    if (!lostStreak && !goingUp && !trampolineHit && !InSlamWindow(t.Position().y)) LoseMultiplier();
    motionDirection.y -= gravityPower * dt;
    if (LandingTest(hit)) NormalLanding(hit);
  }
  lastPosition = t.Position();
}

void Bouncer_V3::UpdateTapHint(float y) {
  if (SceneObject* hint = tapHelper.Get()) hint->SetActive(InSlamWindow(y));
}

// Sends "Up" once per bounce, on the first frame the ball no longer rises. Landings send "Down"
// and clear playedUpAnimation.
void Bouncer_V3::CheckUpAnimation() {
  if (goingUp || playedUpAnimation) return;
  playedUpAnimation = true;
  SetAnimationTrigger("Up");
}

// Allows one slam per bounce: canSlam is cleared here and set again by the next landing. A tap
// inside the band gains a streak step; one outside it, even on the way up, loses one if the streak
// is above 1.
void Bouncer_V3::HandleTap(float y) {
  if (!GetInput().PressBegan() || !canSlam || !controllable || !roundStarted) return;
  slammed = true;
  canSlam = false;
  // The new forward jump replaces a running one.
  JumpForward();
  if (InSlamWindow(y)) {
    IncreaseMultiplier();
  } else {
    LoseMultiplier();
  }
}

// ---------------------------------------------------------------- landings

bool Bouncer_V3::LandingTest(CastHit& hit) const {
  const glm::vec3 p = GetTransform().Position();
  // Sweeps from the last centre to the present underside, so a fast fall through thin ground
  // within one frame is still caught.
  const auto found = physics::LineCast(lastPosition, {p.x, p.y - myRadius, p.z}, groundLayer);
  if (!found) return false;
  hit = *found;
  return true;
}

// Sets the ball one radius above the contact, so that on the next frame a rising ball's underside
// is clear of the ground and does not land again. SurfaceResponse then replaces the speed set
// here.
void Bouncer_V3::LandingStart(const CastHit& hit) {
  slammed = false;
  motionDirection.y = curBouncePower;
  Transform& t = GetTransform();
  const glm::vec3 p = t.Position();
  t.SetPosition({p.x, hit.point.y + myRadius, p.z});
  SetAnimationTrigger("Down");
}

// Chooses the launch by surface. A trampoline uses its own power, not added to curBouncePower:
// power 20 at streak 3 gives 60 on a slam, but 20 on a plain touch or with OverridePower. A hit
// without a collider counts as plain ground.
void Bouncer_V3::SurfaceResponse(const CastHit& hit, bool slam) {
  const Trampoline* trampoline = hit.collider ? hit.Object().Get<Trampoline>() : nullptr;
  if (!trampoline) {
    // Plain ground also ends the sideways speed of a directed launch.
    trampolineHit = false;
    controllable = true;
    motionDirection = {0.0f, curBouncePower, 0.0f};
    // Relies on LandingStart having placed the ball. A streak change at a tap moves the band only
    // from here on.
    curMaxHeight = GetCurrentJumpHeight();
    return;
  }
  trampolineHit = true;
  controllable = trampoline->Controllable();
  // Only a slam multiplies, and only a trampoline that adds to the bounce.
  const float boost = slam && !trampoline->OverridePower() ? static_cast<float>(currentMultiplier) : 1.0f;
  const float power = trampoline->Power() * boost;
  if (const SceneObject* direction = trampoline->Direction()) {
    // Normalizing makes the launch speed equal to power whatever the direction. The sideways part
    // lasts until plain ground, since an undirected trampoline changes y alone.
    motionDirection = glm::normalize(direction->GetTransform().Forward()) * power;
  } else {
    motionDirection.y = power;
  }
}

void Bouncer_V3::SlamLanding(const CastHit& hit) {
  LandingStart(hit);
  const Multiplier* active = ActiveMultiplier();
  if (ParticleEmitter* effect = active ? active->groundSlamVFX.Get() : nullptr) effect->Play();
  OnGroundSlam.Raise();
  playedUpAnimation = false;
  lostStreak = false;
  SurfaceResponse(hit, true);
  canSlam = true;
  // The tap has already changed the streak, so sound and vibration come from the new entry.
  bounce::PlaySfx(active && !active->groundSlamSFX.clips.empty() ? active->groundSlamSFX : dribbleSFX);
  VibrationGate::Vibrate(active ? active->vibrationOnSlam : 0);
}

void Bouncer_V3::NormalLanding(const CastHit& hit) {
  LandingStart(hit);
  OnGroundNormalTouch.Raise();
  playedUpAnimation = false;
  lostStreak = false;
  SurfaceResponse(hit, false);
  canSlam = true;
  bounce::PlaySfx(dribbleSFX);
}

// ---------------------------------------------------------------- editing

void Bouncer_V3::ReplacePlanes() {
  if (groundPlanes.size() < 2) {
    log::Error("ReplacePlanes on \"{}\": expected at least two ground tiles, the list has {}", Object().name,
               groundPlanes.size());
    return;
  }
  if (!groundPlanes[0] || !groundPlanes[1]) {
    // If both tiles are missing, index 0 is the one named.
    log::Error("ReplacePlanes on \"{}\": ground tile {} is missing", Object().name, groundPlanes[0] ? 1 : 0);
    return;
  }
  // This bouncer spaces its tiles by the straight-line distance of the
  // first two, whichever way they are laid out.
  const float spacing = glm::distance(groundPlanes[0]->GetTransform().LocalPosition(),
                                      groundPlanes[1]->GetTransform().LocalPosition());
  bounce::LayTilesAlongX(groundPlanes, spacing, Object().name);
}

}  // namespace sky
