// The rehearsal rig's keys, its two chained flights and their outcomes:
// the dunk lines, the ball knocked off the path and the ragdoll burst.
#include "flight/curve_test.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <utility>

#include "bounce/ragdoll.h"
#include "flight/bezier_spline.h"
#include "flight/spline_follower.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/world.h"

namespace sky {

SKY_COMPONENT(CurveTest)

namespace {
// Reach of the burst that throws the ragdoll apart, world units.
constexpr float kRagdollBurstRadius = 2.0f;
}  // namespace

void CurveTest::Describe(Schema<CurveTest>& s) {
  s.Field("curveTestValue", &CurveTest::curveTestValue);
  s.Field("valueToOnlyShowball", &CurveTest::valueToOnlyShowball);
  s.Field("showCharCurveVal", &CurveTest::showCharCurveVal);
  s.Field("failForce", &CurveTest::failForce);
  s.Field("ragdollFailForce", &CurveTest::ragdollFailForce);
  s.Field("ragdoll", &CurveTest::ragdoll);
  s.Field("charact", &CurveTest::charact);
  s.Field("ball", &CurveTest::ball);
  s.Method("Simulate", &CurveTest::Simulate);
}

SplineFollower* CurveTest::BallFollower() const {
  SceneObject* o = ball.Get();
  return o ? o->Get<SplineFollower>() : nullptr;
}

SplineFollower* CurveTest::CharFollower() const {
  SceneObject* o = charact.Get();
  return o ? o->Get<SplineFollower>() : nullptr;
}

std::string CurveTest::MissingPiece() const {
  if (!charact) return "charact is not set";
  if (!CharFollower()) return fmt::format("charact \"{}\" has no SplineFollower", charact->name);
  if (!ball) return "ball is not set";
  if (!BallFollower()) return fmt::format("ball \"{}\" has no SplineFollower", ball->name);
  if (!ball->Get<Body>()) return fmt::format("ball \"{}\" has no Body", ball->name);
  if (!ragdoll) return "ragdoll is not set";
  return "";
}

void CurveTest::OnBegin() {
  // References are checked once here: a half-wired rig says what it lacks
  // instead of failing in the middle of a flight.
  const std::string missing = MissingPiece();
  ready_ = missing.empty();
  if (!ready_) {
    log::Error("CurveTest on \"{}\": {}, so keys 1 and 2 do nothing", Object().name, missing);
    return;
  }
  startPos = charact->GetTransform().Position();
}

void CurveTest::OnFrame() {
  if (!ready_) return;
  const Input& input = GetInput();
  if (input.KeyDown(Key::Num1)) Simulate();
  if (input.KeyDown(Key::Num2)) ResetRig();
}

void CurveTest::ResetRig() {
  SceneObject* character = charact.Get();
  SceneObject* ballObject = ball.Get();
  if (!character || !ballObject) return;
  character->GetTransform().SetPosition(startPos);
  if (Body* body = ballObject->Get<Body>()) body->SetKinematic(true);
  ballObject->GetTransform().SetPosition(startPos);
  charShown = false;
  ballObject->SetActive(true);
  character->SetActive(true);
  // Forgetting the clone keeps a second reset from destroying it again.
  if (SceneObject* clone = tempRagdoll.Get()) World::Current().Destroy(clone);
  tempRagdoll = nullptr;
  // A flight cut short (the ball is hidden as soon as the character catches
  // it) would carry on from the start position once the piece is shown
  // again; put back means at rest.
  if (SplineFollower* f = BallFollower()) {
    f->OnSplineValueChange.Remove(this, &CurveTest::OnBallCurveValueChange);
    f->allowed = false;
  }
  if (SplineFollower* f = CharFollower()) {
    f->OnSplineValueChange.Remove(this, &CurveTest::OnCharValueChange);
    f->allowed = false;
  }
}

void CurveTest::Simulate() {
  SplineFollower* follower = BallFollower();
  if (!ready_ || rehearsed_ || !follower) return;
  // The followers fly once per scene load: a second launch would resume a
  // flight the reset cut short, or restart the launch easing in mid-flight
  // and leave the ball cruising at whatever speed the easing stood at.
  rehearsed_ = true;
  follower->OnSplineValueChange.Add(this, &CurveTest::OnBallCurveValueChange);
  std::function<void()> pathEnd;
  if (curveTestValue < valueToOnlyShowball) {
    Ref<CurveTest> self(this);
    pathEnd = [self] {
      if (CurveTest* rig = self.Get()) rig->OnBallPathEnd();
    };
  }
  follower->MovePath(curveTestValue, std::move(pathEnd));
}

void CurveTest::OnBallCurveValueChange(float value) {
  ballCurveValue = value;
  if (charShown || value < showCharCurveVal || curveTestValue < valueToOnlyShowball) return;
  SplineFollower* follower = CharFollower();
  if (!follower) return;
  follower->OnSplineValueChange.Add(this, &CurveTest::OnCharValueChange);
  Ref<CurveTest> self(this);
  follower->MovePath(curveTestValue, [self] {
    if (CurveTest* rig = self.Get()) rig->OnCharPathEnd();
  });
  charShown = true;
}

void CurveTest::OnCharValueChange(float value) {
  // The character has caught up with the ball: it carries it from here.
  if (value >= ballCurveValue)
    if (SceneObject* ballObject = ball.Get()) ballObject->SetActive(false);
}

void CurveTest::OnBallPathEnd() {
  if (curveTestValue >= 1.0f) {
    log::Info("BALL ONLY DUNKED!");
    return;
  }
  SplineFollower* follower = BallFollower();
  SceneObject* ballObject = ball.Get();
  if (!follower || !ballObject) return;
  // The spline gives a zero direction where its tangent vanishes; the ball
  // then just drops.
  const BezierSpline* path = follower->spline.Get();
  const glm::vec3 direction = path ? path->GetDirection(curveTestValue) : glm::vec3(0.0f);
  if (Body* body = ballObject->Get<Body>()) {
    body->SetKinematic(false);
    body->AddImpulse(failForce * direction);
  }
  if (SceneObject* character = charact.Get()) character->SetActive(false);
}

void CurveTest::OnCharPathEnd() {
  if (curveTestValue >= 1.0f) {
    log::Info("Char DUNKED!");
    return;
  }
  SceneObject* character = charact.Get();
  if (!character) return;
  BurstIntoRagdoll(*character);
  character->SetActive(false);
  log::Info("Ragdoll");
}

void CurveTest::BurstIntoRagdoll(SceneObject& character) {
  const SceneObject* source = ragdoll.Get();
  if (!source) return;
  // The clone appears where the template stands, not at its local offset
  // under the character.
  const glm::vec3 position = source->GetTransform().Position();
  const glm::quat rotation = source->GetTransform().Rotation();
  SceneObject* clone = World::Current().Clone(*source, &character);
  clone->GetTransform().SetPositionAndRotation(position, rotation);
  tempRagdoll = clone;
  clone->SetParent(nullptr, true);
  clone->SetActive(true);
  const Ragdoll* parts = clone->Get<Ragdoll>();
  if (!parts) return;
  const SceneObject* centre = parts->explosionPosition.Get();
  if (!centre) {
    log::Error("CurveTest on \"{}\": the ragdoll \"{}\" has no explosionPosition, so it falls without a burst",
               Object().name, clone->name);
    return;
  }
  const glm::vec3 at = centre->GetTransform().Position();
  for (const Ref<Body>& body : parts->rbList)
    if (Body* b = body.Get()) b->AddExplosionImpulse(ragdollFailForce, at, kRagdollBurstRadius, 0.0f);
}

}  // namespace sky
