// SafeAreaManager: fits HUD panels to the screen's safe area once.
#pragma once

#include <vector>

#include "platform/ref.h"
#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class SafeAreaManager : public Component {
 public:
  // Whose pixel rectangle the safe area is measured against.
  Ref<UICanvas> canvas;
  // Panels whose anchors become the safe area; others keep the full screen.
  std::vector<Ref<UIRect>> safeAreaTransforms;

  // The fit happens once, when the HUD starts; a later change of the safe
  // area (a rotation) is not followed.
  void OnBegin() override;

  static void Describe(Schema<SafeAreaManager>& s);
};

}  // namespace sky
