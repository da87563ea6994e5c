// The distance along the level, scaled so the end marker reads as the
// final trampoline's display maximum, shown in metres on a label.
#pragma once

#include <string>

#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class FinalTrampoline;

class TravelDistance : public Component {
 public:
  Ref<FinalTrampoline> finalTrampoline;
  Ref<UIText> distanceTxt;
  // The tracked object: the character.
  Ref<SceneObject> target;
  Ref<SceneObject> targetStart;
  Ref<SceneObject> targetEnd;

  // Horizontal distance between the markers, taken at the start.
  float totalDistance = 0.0f;
  // The current display distance, not rounded.
  float curDistance = 0.0f;

  float GetCurDistance() const { return curDistance; }
  // curDistance as a share of the display maximum.
  float GetNormalizedDistance() const;
  // A distance as a share of the display maximum.
  float GetNormalizedDistance(float distance) const;

  // Whole metres, halves to the even neighbour, followed by "M" ("37M").
  static std::string MetresText(float metres);
  // The whole metres shown for a distance, held within a long long.
  static long long WholeMetres(double metres);

  void OnBegin() override;
  void OnFrame() override;

  static void Describe(Schema<TravelDistance>& s);

 private:
  float MaxScore() const;
  // The label's text as this component last set it, and the whole metres
  // it shows: while both hold, the text is not made again.
  std::string shownText_;
  long long shownMetres_ = 0;
};

}  // namespace sky
