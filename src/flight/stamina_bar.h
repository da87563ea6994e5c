// A fill bar that empties as a registered flight progresses.
#pragma once

#include "platform/schema.h"
#include "platform/ui.h"
#include "platform/ui_elements.h"

namespace sky {

class SplineFollower;

class StaminaBar : public Component {
 public:
  Ref<UIElement> fillBarUIE;
  Ref<UIImage> fillBarIMG;
  // The fill at progress 0, and the progress at which the bar is empty.
  float curScore = 0.0f;
  Ref<SplineFollower> splineFollower;
  bool barHidden = false;

  // Shows the bar full at `score` and follows the follower's progress.
  void RegisterScore(float score, SplineFollower* spline);
  void OnSplineValueChange(float value);
  // Hides the bar once.
  void HideBar();

  static void Describe(Schema<StaminaBar>& s);
};

}  // namespace sky
