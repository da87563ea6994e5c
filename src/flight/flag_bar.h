// The flight progress flag: a marker that climbs with the path parameter
// and a distance label counting up to the final trampoline's display
// maximum, with a fuse effect and a sound while it climbs.
#pragma once

#include "platform/audio.h"
#include "platform/particles.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class FinalTrampoline;
class SplineFollower;

class FlagBar : public Component {
 public:
  Ref<FinalTrampoline> trampoline;
  Ref<SceneObject> flagTransform;
  // World heights of the flag at progress 0 and 1.
  Ref<SceneObject> startTransform;
  Ref<SceneObject> endTransform;
  Ref<UIText> scoreTxt;
  Ref<ParticleEmitter> fuseVFX;
  Ref<Speaker> flagSFX;
  // Progress from which the effect and sound stay off; set at registration.
  float finalScore = 0.0f;

  // Follows the follower's progress from now on.
  void RegisterSplineFollower(float normalizedScore, SplineFollower* spline);
  void OnSplineValueChange(float value);

  void OnBegin() override;

  static void Describe(Schema<FlagBar>& s);
};

}  // namespace sky
