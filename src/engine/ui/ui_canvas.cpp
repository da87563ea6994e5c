// UICanvas: the scale factor from the reference size, and its registration
// with the UI system.
#include <algorithm>
#include <cmath>

#include "engine/ui/ui_system.h"
#include "platform/device.h"

namespace sky {

// Converts between device pixels and the units a canvas's children are laid out in. The scale
// factor is worked out afresh from the screen and the active reference size at each call. Size
// divides the screen by it to give layout its area, and ToPixels multiplies by it to bring a world
// point back to the screen. The canvas joins the UI system's list when enabled and leaves it when
// disabled.
SKY_COMPONENT(UICanvas)

void UICanvas::Describe(Schema<UICanvas>& s) {
  s.Field("referenceSize", &UICanvas::referenceSize);
  s.Field("heightWeight", &UICanvas::heightWeight).Range(0.0f, 1.0f);
  s.Field("drawOrder", &UICanvas::drawOrder);
  s.Field("fitInside", &UICanvas::fitInside);
  s.Field("landscapeReferenceSize", &UICanvas::landscapeReferenceSize);
  s.Validate([](const UICanvas& c, const auto& report) {
    if (!(c.referenceSize.x > 0.0f && c.referenceSize.y > 0.0f))
      report("referenceSize", "expected a width and a height greater than 0");
    const glm::vec2 l = c.landscapeReferenceSize;
    if (!(l == glm::vec2(0.0f) || (l.x > 0.0f && l.y > 0.0f)))
      report("landscapeReferenceSize",
             "expected [0, 0] (none) or a width and a height greater than 0");
  });
}

glm::vec2 UICanvas::ActiveReferenceSize() const {
  const bool wide = device::ScreenWidth() > device::ScreenHeight();
  // A landscape size of zero means none and falls back to referenceSize. A square screen does not
  // count as wide.
  if (fitInside && wide && landscapeReferenceSize.x > 0.0f && landscapeReferenceSize.y > 0.0f)
    return landscapeReferenceSize;
  return referenceSize;
}

float UICanvas::ScaleFactor() const {
  const glm::vec2 reference = ActiveReferenceSize();
  // Content validation keeps the reference size above 0; a hand-built
  // canvas without one is drawn unscaled rather than divided by zero.
  if (!(reference.x > 0.0f && reference.y > 0.0f)) return 1.0f;
  const float byWidth = std::log2(static_cast<float>(device::ScreenWidth()) / reference.x);
  const float byHeight = std::log2(static_cast<float>(device::ScreenHeight()) / reference.y);
  // The smaller ratio wins, so the whole reference area fits: 1000x2000 on a 1000x1000 screen has
  // ratios 1 and 0.5 and is drawn at 0.5.
  if (fitInside) return std::exp2(std::min(byWidth, byHeight));
  // Blending the logarithms treats doubling and halving as equal and opposite: ratios 2 and 0.5 at
  // weight 0.5 give 1, where a plain average would give 1.25.
  return std::exp2(byWidth + (byHeight - byWidth) * heightWeight);
}

glm::vec2 UICanvas::Size() const {
  const float scale = ScaleFactor();
  return {static_cast<float>(device::ScreenWidth()) / scale,
          static_cast<float>(device::ScreenHeight()) / scale};
}

UIBox UICanvas::PixelRect() const {
  return {0.0f, 0.0f, static_cast<float>(device::ScreenWidth()),
          static_cast<float>(device::ScreenHeight())};
}

glm::vec2 UICanvas::ToPixels(const glm::vec3& world) const {
  const glm::vec3 local = GetTransform().InverseTransformPoint(world);
  return glm::vec2(local) * ScaleFactor();
}

void UICanvas::OnEnabled() { World::Current().GetSystem<UISystem>().AddCanvas(this); }

void UICanvas::OnDisabled() {
  // Find gives null when there is no current world or it has no UI system; then there is no list
  // to leave.
  if (UISystem* system = UISystem::Find()) system->RemoveCanvas(this);
}

}  // namespace sky
