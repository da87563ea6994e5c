// Turns the game's progress into analytics reports and matching log lines.
#pragma once

#include "economy/upgrades_manager.h"
#include "platform/ref.h"
#include "platform/schema.h"

namespace sky {

class AnalyticsManager : public Component {
 public:
  static inline Ref<AnalyticsManager> Instance;

  int curLoadedLevel = 0;

  void OnLevelStart(int _level);
  void OnLevelEnd(bool won);
  // A design event naming the level, the track and the steps now bought.
  void Upgrade(UpgradesManager::UpgradeTypes upgradeType, int upgradeLevel);

  void OnWake() override;
  void OnBegin() override;

  static void Describe(Schema<AnalyticsManager>& s);
};

}  // namespace sky
