// Raising the flight flag and counting the displayed distance.
#include "flight/flag_bar.h"

#include "flight/travel_distance.h"
#include "flight/final_trampoline.h"
#include "flight/spline_follower.h"
#include "util/orvel_utilities.h"

namespace sky {

SKY_COMPONENT(FlagBar)

void FlagBar::Describe(Schema<FlagBar>& s) {
  s.Field("trampoline", &FlagBar::trampoline).Required();
  s.Field("flagTransform", &FlagBar::flagTransform).Required();
  s.Field("startTransform", &FlagBar::startTransform).Required();
  s.Field("endTransform", &FlagBar::endTransform).Required();
  s.Field("scoreTxt", &FlagBar::scoreTxt).Required();
  s.Field("fuseVFX", &FlagBar::fuseVFX).Required();
  s.Field("flagSFX", &FlagBar::flagSFX).Required();
  s.Field("finalScore", &FlagBar::finalScore);
}

void FlagBar::OnBegin() {
  flagTransform->GetTransform().SetPosition(startTransform->GetTransform().Position());
  scoreTxt->SetText("");
}

void FlagBar::RegisterSplineFollower(float normalizedScore, SplineFollower* spline) {
  finalScore = normalizedScore;
  spline->OnSplineValueChange.Add(this, &FlagBar::OnSplineValueChange);
}

void FlagBar::OnSplineValueChange(float value) {
  // Deciding first whether the climb is over keeps the last steps from
  // starting the fuse and the sound only to stop them again at once.
  const bool finished = value >= 0.99f || value >= finalScore;
  if (finished) {
    fuseVFX->Stop();
    flagSFX->Stop();
  } else {
    if (!fuseVFX->IsPlaying()) fuseVFX->Play();
    if (!flagSFX->IsPlaying()) flagSFX->Play();
  }
  Transform& flag = flagTransform->GetTransform();
  glm::vec3 position = flag.Position();
  position.y = OrvelUtilities::Remap(value, 0.0f, 1.0f, startTransform->GetTransform().Position().y,
                                     endTransform->GetTransform().Position().y);
  flag.SetPosition(position);
  scoreTxt->SetText(TravelDistance::MetresText(value * trampoline->maxFakeScore));
}

}  // namespace sky
