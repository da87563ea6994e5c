// Writes one upgrade track's panel: level text, cost text, sprite, colour and objects.
#include "economy/upgrade_ui_data.h"

namespace sky {

// Applies an upgrade track's state to its panel in a single call. The caller passes in the level,
// cost and maxed state, so nothing is looked up or remembered here, and a reference that is not
// set skips just its own part.
SKY_COMPONENT(UpgradeUIData)

void UpgradeUIData::Describe(Schema<UpgradeUIData>& s) {
  s.Field("levelTxt", &UpgradeUIData::levelTxt);
  s.Field("costTxt", &UpgradeUIData::costTxt);
  s.Field("upgradeIMG", &UpgradeUIData::upgradeIMG);
  s.Field("upgradeAvailbleSprite", &UpgradeUIData::upgradeAvailbleSprite);
  s.Field("maxUpgradeSprite", &UpgradeUIData::maxUpgradeSprite);
  s.Field("maxColor", &UpgradeUIData::maxColor);
  s.Field("nonMaxColor", &UpgradeUIData::nonMaxColor);
  s.Field("maxUpgradeDisabledObjects", &UpgradeUIData::maxUpgradeDisabledObjects);
  s.Field("maxUpgradeEnabledObjects", &UpgradeUIData::maxUpgradeEnabledObjects);
}

void UpgradeUIData::UpdateUI(int upgradeLvl, int upgradeCost, bool fullyUpgraded) {
  UIText* level = levelTxt.Get();
  if (level) level->SetText("LEVEL " + std::to_string(upgradeLvl));
  if (UIText* cost = costTxt.Get()) cost->SetText(std::to_string(upgradeCost));
  if (UIImage* image = upgradeIMG.Get()) image->SetSprite(fullyUpgraded ? maxUpgradeSprite : upgradeAvailbleSprite);
  if (level) level->SetColour(fullyUpgraded ? maxColor : nonMaxColor);
  // Both lists are written in either state, so a panel can also leave the maxed look again. An
  // object in both lists follows the second loop, which runs last.
  for (const Ref<SceneObject>& o : maxUpgradeDisabledObjects)
    if (SceneObject* obj = o.Get()) obj->SetActive(!fullyUpgraded);
  for (const Ref<SceneObject>& o : maxUpgradeEnabledObjects)
    if (SceneObject* obj = o.Get()) obj->SetActive(fullyUpgraded);
}

}  // namespace sky
