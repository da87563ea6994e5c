// Emptying the stamina bar along a flight.
#include "flight/stamina_bar.h"

#include "flight/spline_follower.h"
#include "util/orvel_utilities.h"

namespace sky {

// Shows a bar on registration, then lowers its fill with each progress value from the follower and
// hides it near the path's end.
SKY_COMPONENT(StaminaBar)

void StaminaBar::Describe(Schema<StaminaBar>& s) {
  s.Field("fillBarUIE", &StaminaBar::fillBarUIE);
  s.Field("fillBarIMG", &StaminaBar::fillBarIMG);
  s.Field("curScore", &StaminaBar::curScore);
  s.Field("splineFollower", &StaminaBar::splineFollower);
  s.Field("barHidden", &StaminaBar::barHidden);
  s.Method("HideBar", &StaminaBar::HideBar);
}

void StaminaBar::RegisterScore(float score, SplineFollower* spline) {
  splineFollower = spline;
  curScore = score;
  spline->OnSplineValueChange.Add(this, &StaminaBar::OnSplineValueChange);
  fillBarIMG->SetFillAmount(score);
  fillBarUIE->Show();
}

void StaminaBar::OnSplineValueChange(float value) {
  // With curScore 0.8, progress 0.2 leaves a fill of 0.6 and progress 0.8 leaves none.
  fillBarIMG->SetFillAmount(OrvelUtilities::Remap(value, 0.0f, curScore, curScore, 0.0f));
  if (value >= 0.99f) HideBar();
}

void StaminaBar::HideBar() {
  // Progress values from 0.99 on each call this, as can scene wiring, so the latch lets Hide run
  // once.
  if (barHidden) return;
  barHidden = true;
  fillBarUIE->Hide();
}

}  // namespace sky
