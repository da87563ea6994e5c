// The distance bar: the best distance of this level and, at the end of a
// round, the distance reached, with a fill, two markers and two texts.
#pragma once

#include "platform/events.h"
#include "platform/routine.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class RoundControl;
class TravelDistance;

class DistanceBar : public Component {
 public:
  Ref<TravelDistance> distanceCalculator;
  // Fraction of the course, 0..1.
  Ref<UIImage> fillBar;
  // Marker of the best distance, 0..1.
  Ref<UISlider> prevSlider;
  // Marker of the current distance, 0..1.
  Ref<UISlider> curSlider;
  Ref<UIText> prevScoreTxt;
  Ref<UIText> curScoreTxt;
  // Course fractions per second of the animated fill, in (0, 1].
  float updateSpeed = 0.5f;
  Event<> OnNewHighscoreSet;
  // The best distance in metres as known to this bar.
  float currentMaxScore = 0.0f;
  Ref<RoundControl> roundManager;

  // Animates the fill and the current text up to the distance reached and
  // saves a new best.
  void UpdateBar();
  // The same without animation.
  void UpdateBarImmediate();
  // Empties the fill and the current marker.
  void InitializeBar();

  void OnBegin() override;

  static void Describe(Schema<DistanceBar>& s);

 private:
  Routine C_UpdatingBar();
  void SetBest(float distance);
};

}  // namespace sky
