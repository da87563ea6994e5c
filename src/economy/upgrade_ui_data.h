// The button panel of one upgrade track: next level and cost, or the maxed look.
#pragma once

#include <string>
#include <vector>

#include "platform/schema.h"
#include "platform/ui.h"

namespace sky {

class UpgradeUIData : public Component {
 public:
  Ref<UIText> levelTxt;
  Ref<UIText> costTxt;
  Ref<UIImage> upgradeIMG;
  std::string upgradeAvailbleSprite;
  std::string maxUpgradeSprite;
  Colour maxColor{1.0f, 0.8f, 0.2f, 1.0f};
  Colour nonMaxColor{1.0f, 1.0f, 1.0f, 1.0f};
  // Shown while steps remain, hidden once the track is complete.
  std::vector<Ref<SceneObject>> maxUpgradeDisabledObjects;
  // Hidden while steps remain, shown once the track is complete.
  std::vector<Ref<SceneObject>> maxUpgradeEnabledObjects;

  // "LEVEL n", the cost in digits, and the look for steps left or none.
  void UpdateUI(int upgradeLvl, int upgradeCost, bool fullyUpgraded = false);

  static void Describe(Schema<UpgradeUIData>& s);
};

}  // namespace sky
