// Laying copies of objects along a spline, as an editor command.
#include "flight/spline_decorator.h"

#include "platform/world.h"

namespace sky {

// Fills a spline with clones by going through the item list frequency times, with one running slot
// number across the rounds that sets each clone's parameter.
SKY_COMPONENT(SplineDecorator)

void SplineDecorator::Describe(Schema<SplineDecorator>& s) {
  s.Field("spline", &SplineDecorator::spline);
  s.Field("frequency", &SplineDecorator::frequency);
  s.Field("lookForward", &SplineDecorator::lookForward);
  s.Field("items", &SplineDecorator::items);
  s.Command("Decorate", &SplineDecorator::Decorate);
}

void SplineDecorator::Decorate() {
  if (frequency <= 0 || items.empty() || !spline) return;
  const int k = frequency * static_cast<int>(items.size());
  // On a loop the end meets the start, so four copies sit at 0, 0.25, 0.5 and 0.75; an open spline
  // spreads them from 0 to 1. A single copy avoids dividing by zero.
  const float stepSize = (spline->loop || k == 1) ? 1.0f / static_cast<float>(k) : 1.0f / static_cast<float>(k - 1);
  int p = 0;
  for (int f = 0; f < frequency; ++f) {
    for (const Ref<SceneObject>& item : items) {
      // Counted before the null check, so an empty entry leaves a gap.
      const float at = static_cast<float>(p++) * stepSize;
      if (!item) continue;
      SceneObject* copy = World::Current().Clone(*item.Get());
      if (!copy) continue;
      const glm::vec3 position = spline->GetPoint(at);
      copy->GetTransform().SetLocalPosition(position);
      if (lookForward) copy->GetTransform().LookAt(position + spline->GetDirection(at));
      copy->SetParent(&Object(), true);
    }
  }
}

}  // namespace sky
