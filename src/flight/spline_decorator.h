// An editor command that lays copies of template objects along a spline.
#pragma once

#include <cstdint>
#include <vector>

#include "flight/bezier_spline.h"
#include "platform/schema.h"

namespace sky {

class SplineDecorator : public Component {
 public:
  Ref<BezierSpline> spline;
  // Rounds through the item list.
  int32_t frequency = 1;
  bool lookForward = false;
  std::vector<Ref<SceneObject>> items;

  // Places frequency x items clones evenly in parameter along the spline,
  // as children of this object.
  void Decorate();

  static void Describe(Schema<SplineDecorator>& s);
};

}  // namespace sky
