// Carries its object along a Bezier path, paced in path-parameter units per
// second, with a launch speed that eases back to the cruising speed.
#pragma once

#include <cstdint>
#include <functional>

#include "flight/bezier_spline.h"
#include "platform/events.h"
#include "platform/routine.h"
#include "platform/schema.h"

namespace sky {

class SplineFollower : public Component {
 public:
  using OnSplineValueChangeEvent = Event<float>;

  // Raised with the path parameter each time the follower advances, before
  // the object is moved in that step.
  OnSplineValueChangeEvent OnSplineValueChange;
  Ref<BezierSpline> spline;
  // Parameter advance per second (1: the whole path in one second).
  float speed = 1.0f;
  // Parameter speed at the moment of a launch.
  float shotSpeed = 1.0f;
  // Seconds over which the speed eases from shotSpeed back to speed.
  float shotDuration = 1.0f;
  // Face along the path each time the object is placed.
  bool lookForward = false;
  int32_t curveDistanceAccuracy = 1000;
  // Last measured path length in world units, for the designer.
  float curveDistance = 0.0f;
  RoutineHandle movingEnumerator;
  // The per-physics-step flight is active.
  bool allowed = false;
  // Where the object comes to rest on the path, 0..1.
  float normalizedValue = 0.0f;
  std::function<void()> onPathEnd;
  // Parameter of the flight; never reset, so a follower flies once.
  float t = 0.0f;

  // Launches a flight towards normalizedValue; the motion happens in the
  // following physics steps and onPathEnd runs once when t reaches 1.
  void MovePath(float target, std::function<void()> pathEnd);
  // Editor: runs the moving routine from the path's start with target 0.
  void MovePath();
  Routine C_MovingWithSpeed(float target = 0.0f, std::function<void()> pathEnd = {});
  Routine C_LerpSpeed();
  // Stops the editor's moving routine; a launched flight goes on.
  void StopMovement();
  // Editor: measures the path length into curveDistance.
  void CalculateCurveDistance();

  void OnPhysicsStep() override;

  static void Describe(Schema<SplineFollower>& s);

 private:
  void Place(float parameter, float facingParameter);
  void EditorMovePath() { MovePath(); }
};

}  // namespace sky
