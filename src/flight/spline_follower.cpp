// The follower's flight step, its launch-speed easing, the editor's moving
// routine and the path-length measurement.
#include "flight/spline_follower.h"

#include <glm/geometric.hpp>

#include <utility>

#include "platform/log.h"
#include "platform/time.h"

namespace sky {

// Moves an object along a spline in two ways: a launched flight advanced by OnPhysicsStep, and a
// routine behind the editor command. Both raise the progress event before placing the object, and
// both run C_LerpSpeed, which rewrites the shared speed field while it eases.
SKY_COMPONENT(SplineFollower)

void SplineFollower::Describe(Schema<SplineFollower>& s) {
  s.Field("spline", &SplineFollower::spline);
  // A speed of 0 or below would never reach the end of the path.
  s.Field("speed", &SplineFollower::speed).Positive();
  // A launch from standing (0) still eases up to `speed`.
  s.Field("shotSpeed", &SplineFollower::shotSpeed).NonNegative();
  s.Field("shotDuration", &SplineFollower::shotDuration).NonNegative();
  s.Field("lookForward", &SplineFollower::lookForward);
  s.Field("curveDistanceAccuracy", &SplineFollower::curveDistanceAccuracy);
  s.Field("curveDistance", &SplineFollower::curveDistance);
  s.Command("MovePath", &SplineFollower::EditorMovePath);
  s.Command("CalculateCurveDistance", &SplineFollower::CalculateCurveDistance);
}

void SplineFollower::MovePath(float target, std::function<void()> pathEnd) {
  normalizedValue = target;
  onPathEnd = std::move(pathEnd);
  Run(C_LerpSpeed());
  // Set last, so the physics step finds the target and callback already stored.
  allowed = true;
}

void SplineFollower::MovePath() {
  Stop(movingEnumerator);
  movingEnumerator = Run(C_MovingWithSpeed(0.0f, {}));
}

void SplineFollower::StopMovement() { Stop(movingEnumerator); }

void SplineFollower::Place(float parameter, float facingParameter) {
  const glm::vec3 p = spline->GetPoint(parameter);
  GetTransform().SetLocalPosition(p);
  // A vanishing tangent gives a zero direction; looking at the point itself
  // leaves the facing as it was.
  if (lookForward) GetTransform().LookAt(p + spline->GetDirection(facingParameter));
}

// The parameter runs on to 1 even when the target is lower: with a target of 0.6 the object stops
// moving there, while listeners still get values and onPathEnd waits for 1. Without a spline the
// event is raised but the end is not handled.
void SplineFollower::OnPhysicsStep() {
  if (!allowed || t >= 1.0f) return;
  t += speed * kPhysicsStep;
  OnSplineValueChange.Raise(t);
  if (!spline) return;
  if (t <= normalizedValue) Place(t, t);
  if (t >= 1.0f) {
    // The last step usually overshoots, say to 1.01, and skips the placement above; this one lands
    // exactly on the target, facing along the path's end.
    Place(normalizedValue, 1.0f);
    if (onPathEnd) onPathEnd();
    allowed = false;
  }
}

Routine SplineFollower::C_LerpSpeed() {
  const float startSpeed = shotSpeed;
  // Read before speed is overwritten below, or the cruising speed would be lost.
  const float endSpeed = speed;
  const double startTime = clock::Now();
  const double duration = shotDuration;
  speed = shotSpeed;
  while (clock::Now() < startTime + duration) {
    // Going from 3 to 1 over 2 s, the speed is 2 after 1 s. A zero duration skips the loop and its
    // division.
    const float k = static_cast<float>((clock::Now() - startTime) / duration);
    speed = startSpeed + (endSpeed - startSpeed) * k;
    co_await NextFrame{};
  }
  speed = endSpeed;
}

Routine SplineFollower::C_MovingWithSpeed(float target, std::function<void()> pathEnd) {
  Run(C_LerpSpeed());
  glm::vec3 position = spline->GetPoint(0.0f);
  float parameter = 0.0f;
  const glm::vec3 goal = spline->GetPoint(target);
  bool overshot = false;
  // Compares squared distances, so the tolerance is 1e-5 units. With target 0 the start is already
  // the goal: the loop is skipped and the object is placed at the start.
  while (glm::dot(position - goal, position - goal) >= 1e-10f) {
    parameter += speed * kPhysicsStep;
    OnSplineValueChange.Raise(parameter);
    if (parameter > target) {
      log::Info("PathEnd");
      overshot = true;
      break;
    }
    position = spline->GetPoint(parameter);
    Place(parameter, parameter);
    co_await NextPhysicsStep{};
  }
  if (!overshot) Place(target, 1.0f);
  if (pathEnd) pathEnd();
}

void SplineFollower::CalculateCurveDistance() {
  const int n = curveDistanceAccuracy;
  if (n <= 0 || !spline) return;
  // Five samples give a step of 0.25 and four chords. One sample would divide by zero; it measures
  // 0.
  const float step = n == 1 ? 1.0f : 1.0f / static_cast<float>(n - 1);
  glm::vec3 previous = spline->GetPoint(0.0f);
  float length = 0.0f;
  for (int i = 0; i < n; ++i) {
    const glm::vec3 p = spline->GetPoint(static_cast<float>(i) * step);
    length += glm::distance(previous, p);
    previous = p;
  }
  log::Info("{}", length);
  curveDistance = length;
}

}  // namespace sky
