// SafeAreaManager: the safe area as anchors within the canvas.
#include "hud/safe_area_manager.h"

#include "platform/device.h"
#include "platform/log.h"

namespace sky {

SKY_COMPONENT(SafeAreaManager)

void SafeAreaManager::Describe(Schema<SafeAreaManager>& s) {
  s.Field("canvas", &SafeAreaManager::canvas);
  s.Field("safeAreaTransforms", &SafeAreaManager::safeAreaTransforms);
}

void SafeAreaManager::OnBegin() {
  const UICanvas* reference = canvas.Get();
  if (!reference) {
    log::Error("SafeAreaManager on \"{}\": no canvas to measure the safe area against",
               Object().name);
    return;
  }
  const glm::vec4 area = device::SafeArea();  // x, y, width, height
  // The device keeps the screen, and so the canvas, at 1 pixel or more.
  const UIBox pixels = reference->PixelRect();
  const glm::vec2 minAnchor(area.x / pixels.width, area.y / pixels.height);
  const glm::vec2 maxAnchor((area.x + area.z) / pixels.width, (area.y + area.w) / pixels.height);
  for (const Ref<UIRect>& panel : safeAreaTransforms) {
    UIRect* rect = panel.Get();
    if (!rect) continue;
    rect->SetMinAnchor(minAnchor);
    rect->SetMaxAnchor(maxAnchor);
  }
}

}  // namespace sky
