// UISlider: a clamped value shown by a fill rectangle and a handle.
#include <algorithm>
#include <cmath>

#include "platform/ui.h"

namespace sky {

// Keeps a value within its range and shows it by moving the anchors of a fill and a handle.
// SetValue clamps, updates both rectangles and then raises the event, so listeners see the new
// layout; SetNormalizedValue goes through it too.
SKY_COMPONENT(UISlider)

void UISlider::Describe(Schema<UISlider>& s) {
  s.Field("minValue", &UISlider::minValue);
  s.Field("maxValue", &UISlider::maxValue);
  s.Field("value", &UISlider::value);
  s.Field("direction", &UISlider::direction);
  s.Field("fillRect", &UISlider::fillRect);
  s.Field("handleRect", &UISlider::handleRect);
  s.Field("OnValueChanged", &UISlider::OnValueChanged);
  s.Method("SetValue", &UISlider::SetValue);
  s.Validate([](const UISlider& slider, const auto& report) {
    if (!(slider.maxValue > slider.minValue))
      report("maxValue", "expected a number above minValue");
    if (slider.value < slider.minValue || slider.value > slider.maxValue)
      report("value", "expected a number from minValue to maxValue");
  });
}

void UISlider::SetValue(float v) {
  if (std::isnan(v)) return;
  // clamp needs its upper bound at or above the lower one; with maxValue below minValue the result
  // is minValue.
  const float clamped = std::clamp(v, minValue, std::max(minValue, maxValue));
  // A listener that writes the same value back stops here instead of raising the event again.
  if (clamped == value) return;
  value = clamped;
  ApplyValue();
  OnValueChanged.Raise(value);
}

float UISlider::NormalizedValue() const {
  const float range = maxValue - minValue;
  if (!(range > 0.0f)) return 0.0f;
  return std::clamp((value - minValue) / range, 0.0f, 1.0f);
}

void UISlider::SetNormalizedValue(float t) { SetValue(minValue + t * (maxValue - minValue)); }

void UISlider::OnEnabled() { ApplyValue(); }

void UISlider::ApplyValue() {
  const float n = NormalizedValue();
  const bool horizontal =
      direction == UISliderDirection::LeftToRight || direction == UISliderDirection::RightToLeft;
  const bool reversed =
      direction == UISliderDirection::RightToLeft || direction == UISliderDirection::TopToBottom;
  const int axis = horizontal ? 0 : 1;
  // For a range of 0 to 10 and value 3, right to left gives 0.7: the fill spans 0.7 to 1 and the
  // handle sits at 0.7.
  const float at = reversed ? 1.0f - n : n;
  if (UIRect* fill = fillRect.Get()) {
    glm::vec2 lo = fill->minAnchor, hi = fill->maxAnchor;
    lo[axis] = reversed ? at : 0.0f;
    hi[axis] = reversed ? 1.0f : at;
    fill->SetMinAnchor(lo);
    fill->SetMaxAnchor(hi);
  }
  if (UIRect* handle = handleRect.Get()) {
    glm::vec2 lo = handle->minAnchor, hi = handle->maxAnchor;
    // Equal anchors along the slide axis move the handle without stretching it; the other axis
    // keeps its own anchors.
    lo[axis] = at;
    hi[axis] = at;
    handle->SetMinAnchor(lo);
    handle->SetMaxAnchor(hi);
  }
}

}  // namespace sky
