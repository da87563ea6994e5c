// The dunk rehearsal rig: keys 1 and 2 fly a ball and the character to a
// test value on their own paths and put them back again.
#pragma once

#include <glm/vec3.hpp>

#include <string>

#include "platform/physics.h"
#include "platform/schema.h"

namespace sky {

class SplineFollower;

// A development aid for trying out the final flight outside a round: the
// ball flies first and the character follows to catch it; a test value
// short of the basket knocks the ball off or bursts the character into a
// ragdoll. The followers are never put back, so a scene load rehearses once.
class CurveTest : public Component {
 public:
  // --- scene data
  // Target path value of both flights; 1 reaches the basket.
  float curveTestValue = 1.0f;
  // Below this test value only the ball flies.
  float valueToOnlyShowball = 0.5f;
  // Ball progress at which the character sets off after it.
  float showCharCurveVal = 0.3f;
  // Impulse (newton seconds) along the path on a ball that falls short.
  float failForce = 0.0f;
  // Explosion impulse on each ragdoll body when the character falls short.
  float ragdollFailForce = 0.0f;
  // Cloned when the character falls short; usually its own inactive ragdoll.
  Ref<SceneObject> ragdoll;
  // The character; carries a SplineFollower.
  Ref<SceneObject> charact;
  // The ball; carries a SplineFollower and a Body.
  Ref<SceneObject> ball;

  // --- run-time state
  // Where the character stood when the rig started.
  glm::vec3 startPos{0.0f};
  // The ragdoll of the last short fall, until the next reset.
  Ref<SceneObject> tempRagdoll;
  bool charShown = false;
  float ballCurveValue = 0.0f;

  // Launches the ball; the character follows once the ball is far enough.
  void Simulate();
  void OnBallCurveValueChange(float value);
  void OnCharValueChange(float value);
  // Only ball-only flights end here.
  void OnBallPathEnd();
  void OnCharPathEnd();

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<CurveTest>& s);

 private:
  // Puts the character and the ball back at the start and shows them.
  void ResetRig();
  void BurstIntoRagdoll(SceneObject& character);
  // What is missing for the rig to run, or "" when it has everything.
  std::string MissingPiece() const;
  SplineFollower* BallFollower() const;
  SplineFollower* CharFollower() const;

  // Set at start when every piece the rig drives is there.
  bool ready_ = false;
  // Set by the first simulation; never cleared within a scene load.
  bool rehearsed_ = false;
};

}  // namespace sky
